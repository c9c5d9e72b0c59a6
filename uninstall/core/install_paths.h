// Install locations: the fixed paths of the package, chosen only by the system's bitness.
//   InstallPaths          the program-wide record of locations
//   gInstallPaths         its one instance, filled by the location stage
//   Is64BitSystem()       true on AMD64 and IA64, asked afresh at every call
//   IsArchitecture64Bit() the same decision for a given processor architecture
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

bool IsArchitecture64Bit(WORD processorArchitecture);
bool Is64BitSystem();
void FillInstallPaths(InstallPaths* paths, bool is64BitSystem);
