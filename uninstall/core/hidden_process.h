// Hidden child processes: the one way this program starts them and the one way it waits.
//   StartHiddenProcess(...)       CreateProcessA with a zero-filled STARTUPINFOA, in the system
//                                 directory; the process handle (the thread handle is closed at
//                                 once), or NULL
//   WaitForProcessWithin(...)     waits at most boundMs (one of the run's WaitBounds,
//                                 core/time_limits.h); a process still running then is ended;
//                                 kProcessEnded (with its exit code), kProcessStopped or
//                                 kProcessNotStopped
//   ArgumentsAfterProgram(commandLine)
//                                 what a child started here reads after its program (quoted, or
//                                 one bare word) and the one space after it; NULL when nothing does
#pragma once
#include <windows.h>

enum {
    kProcessEnded = 0,
    kProcessStopped = -1,     // still running at the bound, then ended by this program
    kProcessNotStopped = -2,  // still running at the bound and could not be ended
};

HANDLE StartHiddenProcess(const char* applicationName, char* commandLine, bool inheritHandles,
                          DWORD creationFlags);
int WaitForProcessWithin(HANDLE process, DWORD boundMs, DWORD* exitCode);
const char* ArgumentsAfterProgram(const char* commandLine);
