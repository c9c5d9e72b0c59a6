// Install locations: fixed paths, never looked up, so drive C is named even where Windows is not.
#include "core/install_paths.h"

#include "core/path_join.h"

const char kProgramsFolder64BitSystem[] = "C:\\Program Files (x86)";
const char kProgramsFolder32BitSystem[] = "C:\\Program Files";
const char kServiceLogFolder[] = "C:\\Windows\\Temp";
const char kServiceLogFileName[] = "service_log.txt";
const char kInstallDirName[] = "TARVEQ";
const char kInstallLogFileName[] = "install_log.txt";

void FillInstallPaths(InstallPaths* paths, bool is64BitSystem)
{
    // Fixed texts far shorter than MAX_PATH: no join here can be refused.
    lstrcpynA(paths->programFilesRoot, is64BitSystem ? kProgramsFolder64BitSystem : kProgramsFolder32BitSystem,
              MAX_PATH);
    JoinPath(paths->serviceLogPath, MAX_PATH, kServiceLogFolder, kServiceLogFileName);
    JoinPath(paths->installDir, MAX_PATH, paths->programFilesRoot, kInstallDirName);
    JoinPath(paths->logPath, MAX_PATH, paths->installDir, kInstallLogFileName);
}
