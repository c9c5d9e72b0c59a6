// Hidden child processes: the one way this program starts them and the one way it waits.
//   WaitBounds, gWaitBounds       how long each kind of wait may last; the product's defaults,
//                                 which a test may shorten before the run
//   StartHiddenProcess(...)       CreateProcessA with a zero-filled STARTUPINFOA, in the system
//                                 directory; the process handle (the thread handle is closed at
//                                 once), or NULL
//   WaitForProcessWithin(...)     waits at most boundMs; a process still running then is ended;
//                                 kProcessEnded (with its exit code), kProcessStopped or
//                                 kProcessNotStopped
#pragma once
#include <windows.h>

struct WaitBounds {
    DWORD toolRunMs;       // one shutdown command (taskkill or sc)
    DWORD nativeHelperMs;  // the native helper's two Setup API phases
    DWORD workerMs;        // the worker's phases: past it the run ends without them
    DWORD fileCleanupMs;   // the preparation's file clean-up: past it the run goes on beside it
};

extern WaitBounds gWaitBounds;

enum {
    kProcessEnded = 0,
    kProcessStopped = -1,     // still running at the bound, then ended by this program
    kProcessNotStopped = -2,  // still running at the bound and could not be ended
};

HANDLE StartHiddenProcess(const char* applicationName, char* commandLine, bool inheritHandles,
                          DWORD creationFlags);
int WaitForProcessWithin(HANDLE process, DWORD boundMs, DWORD* exitCode);
