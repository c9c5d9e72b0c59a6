// Install locations: fixed paths, never looked up, so drive C is named even where Windows is not.
#include "core/install_paths.h"

#include "core/path_join.h"

InstallPaths gInstallPaths;

void FillInstallPaths(InstallPaths* paths, bool is64BitSystem)
{
    // Fixed texts far shorter than MAX_PATH: no join here can be refused.
    lstrcpynA(paths->programFilesRoot,
              is64BitSystem ? "C:\\Program Files (x86)" : "C:\\Program Files", MAX_PATH);
    JoinPath(paths->serviceLogPath, MAX_PATH, "C:\\Windows\\Temp", "service_log.txt");
    JoinPath(paths->installDir, MAX_PATH, paths->programFilesRoot, "TARVEQ");
    JoinPath(paths->logPath, MAX_PATH, paths->installDir, "install_log.txt");
}
