// Hidden child processes: every child this program starts is started here, and every wait for
// one has an end, so that no tool or helper can hold the run for ever.
#include "core/hidden_process.h"

#include <string.h>

#include "core/path_join.h"
#include "core/time_limits.h"

HANDLE StartHiddenProcess(const char* applicationName, char* commandLine, bool inheritHandles,
                          DWORD creationFlags)
{
    // Never the current directory this program was given, which may be any folder of the user's
    // (a Downloads folder): a child's own DLL search and every relative name it opens look there
    // first. Only administrators write the system directory.
    char systemDirectory[MAX_PATH];
    if (!SystemFolder(systemDirectory, sizeof systemDirectory)) return NULL;
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);
    if (!CreateProcessA(applicationName, commandLine, NULL, NULL, inheritHandles ? TRUE : FALSE,
                        creationFlags, NULL, systemDirectory, &startup, &process))
        return NULL;
    CloseHandle(process.hThread);
    return process.hProcess;
}

int WaitForProcessWithin(HANDLE process, DWORD boundMs, DWORD* exitCode)
{
    if (WaitForSingleObject(process, boundMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (!GetExitCodeProcess(process, &code)) code = (DWORD)-1;
        if (exitCode) *exitCode = code;
        return kProcessEnded;
    }
    TerminateProcess(process, ERROR_TIMEOUT);
    return WaitForSingleObject(process, kStoppedProcessWaitMs) == WAIT_OBJECT_0 ? kProcessStopped
                                                                                 : kProcessNotStopped;
}

const char* ArgumentsAfterProgram(const char* commandLine)
{
    if (!commandLine) return NULL;
    // The program comes first, quoted as the uninstaller quotes it, or as one bare word.
    const char* rest = commandLine;
    if (*rest == '"') {
        rest = strchr(rest + 1, '"');
        if (!rest) return NULL;
        ++rest;
    } else {
        while (*rest && *rest != ' ' && *rest != '\t') ++rest;
    }
    if (*rest != ' ') return NULL;
    return rest + 1;
}
