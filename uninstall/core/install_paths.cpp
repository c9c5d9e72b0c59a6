// Install locations: fixed paths, never looked up, so drive C is named even where Windows is not.
#include "core/install_paths.h"

#include <stdio.h>
#include <string.h>

InstallPaths gInstallPaths;

bool IsArchitecture64Bit(WORD processorArchitecture)
{
    return processorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           processorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

bool Is64BitSystem()
{
    // The native information, not GetSystemInfo: a 32-bit process under WOW64 must still see
    // the machine's own processor.
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    return IsArchitecture64Bit(info.wProcessorArchitecture);
}

static void CopyText(char* target, const char* text)
{
    snprintf(target, MAX_PATH, "%s", text);
}

static void AppendText(char* target, const char* text)
{
    size_t used = strlen(target);
    snprintf(target + used, MAX_PATH - used, "%s", text);
}

void FillInstallPaths(InstallPaths* paths, bool is64BitSystem)
{
    CopyText(paths->programFilesRoot,
             is64BitSystem ? "C:\\Program Files (x86)" : "C:\\Program Files");
    CopyText(paths->serviceLogPath, "C:\\Windows\\Temp");
    AppendText(paths->serviceLogPath, "\\service_log.txt");
    CopyText(paths->installDir, paths->programFilesRoot);
    AppendText(paths->installDir, "\\TARVEQ");
    CopyText(paths->logPath, paths->installDir);
    AppendText(paths->logPath, "\\install_log.txt");
}
