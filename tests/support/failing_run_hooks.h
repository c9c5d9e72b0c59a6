// The run's two survivable system calls made to fail, for the in-process fault suite and the
// seam runner the end-to-end scenarios install in place of the uninstaller.
//   RunFault                   which of the window, the worker thread and the animator thread fail
//   CreateNoProgressWindow     a createProgressWindow that leaves the record without a window
//   StartNoThread              a startThread that fails every start, as CreateThread fails
//   StartAllButWorker          a startThread that fails only the worker's start
//   StartAllButAnimator        a startThread that fails only the animator's start
//   FailingRunHooks(fault)     the system's hooks with the faulted calls replaced
//   TakeStartedRunThreads()    a handle of each thread these hooks let start since the last call,
//                              for the caller to wait on and close
#pragma once
#include <windows.h>

#include <vector>

#include "core/run_sequence.h"

struct RunFault {
    bool noWindow = false;
    bool noWorkerThread = false;
    bool noAnimatorThread = false;
};

void CreateNoProgressWindow(ProgressUi* ui, HINSTANCE instance);
HANDLE StartNoThread(LPTHREAD_START_ROUTINE body, void* argument);
HANDLE StartAllButWorker(LPTHREAD_START_ROUTINE body, void* argument);
HANDLE StartAllButAnimator(LPTHREAD_START_ROUTINE body, void* argument);
RunHooks FailingRunHooks(const RunFault& fault);
std::vector<HANDLE> TakeStartedRunThreads();
