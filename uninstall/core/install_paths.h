// Install locations: the fixed paths of the package, chosen only by the system's bitness
// (Is64BitSystem, in core/system_kind.h).
//   InstallPaths          the program-wide record of locations
//   gInstallPaths         its one instance, filled by the location stage
//   FillInstallPaths()    the location stage, the bitness given as an argument
#pragma once
#include <windows.h>

struct InstallPaths {
    char logPath[MAX_PATH];
    char programFilesRoot[MAX_PATH];
    char installDir[MAX_PATH];
    char serviceLogPath[MAX_PATH];
};

extern InstallPaths gInstallPaths;

void FillInstallPaths(InstallPaths* paths, bool is64BitSystem);
