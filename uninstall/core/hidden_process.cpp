// Hidden child processes: every child this program starts is started here, and every wait for
// one has an end, so that no tool or helper can hold the run for ever.
#include "core/hidden_process.h"

#include <string.h>

#include "core/path_join.h"

// Why these bounds:
// - A shutdown command normally ends within a tenth of a second (taskkill of a tree, sc stop
//   that only asks, sc delete). A minute is far past anything healthy and still lets a run
//   with one stuck tool finish.
// - The helper removes a handful of device nodes and scans 600 INF files. Removing a node whose
//   driver is slow to unload can take tens of seconds on Windows, so five minutes leave room
//   for several such nodes before the run gives up on the helper.
// - The worker may need the helper's bound, the in-process phases after a helper that failed,
//   and the registry work: ten minutes more than the helper.
// - The file clean-up deletes a file in about 0.4 ms: five minutes hold 750,000 files, or a slow disk.
WaitBounds gWaitBounds = {60 * 1000, 5 * 60 * 1000, 15 * 60 * 1000, 5 * 60 * 1000};

// After TerminateProcess a process ends as soon as its threads are gone; five seconds is long.
static const DWORD kStopWaitMs = 5000;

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
    return WaitForSingleObject(process, kStopWaitMs) == WAIT_OBJECT_0 ? kProcessStopped
                                                                       : kProcessNotStopped;
}
