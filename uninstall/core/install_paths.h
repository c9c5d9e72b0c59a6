// Install locations: the fixed paths of the package, chosen only by the system's bitness
// (Is64BitSystem, in core/system_kind.h).
//   InstallPaths          the record of locations; the run keeps its own, and hands it on
//   FillInstallPaths()    the location stage, the bitness given as an argument
//   kProgramsFolder64BitSystem, kProgramsFolder32BitSystem, kServiceLogFolder, kServiceLogFileName,
//   kInstallDirName, kInstallLogFileName
//                         the fixed names the paths are joined from
#pragma once
#include <windows.h>

struct InstallPaths {
    char logPath[MAX_PATH];
    char programFilesRoot[MAX_PATH];
    char installDir[MAX_PATH];
    char serviceLogPath[MAX_PATH];
};

extern const char kProgramsFolder64BitSystem[];  // the 32-bit package's programs folder there
extern const char kProgramsFolder32BitSystem[];
extern const char kServiceLogFolder[];
extern const char kServiceLogFileName[];
extern const char kInstallDirName[];
extern const char kInstallLogFileName[];

void FillInstallPaths(InstallPaths* paths, bool is64BitSystem);
