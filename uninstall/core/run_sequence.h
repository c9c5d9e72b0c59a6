// Run sequence: the one fixed order of the whole run.
//   PrepareUninstall(paths)   main-thread preparation: locations, shutdown commands, file clean-up
//   UninstallWorker(ui)       the worker thread's body: notice, devices, packages, registry
//   RunHooks                  the system calls whose failure the run must survive, the worker's
//                             Setup API phases and the process's end past the worker's bound,
//                             replaceable so that a test can make them fail, hang or be watched
//   RunMessageLoop(get, boundTimer, &exitCode)
//                             the message loop through the GetMessageA given, until the quit
//                             message (*exitCode its wParam), a failed call (-1; *exitCode 0), or
//                             the thread timer boundTimer: kLoopEnded or kLoopBoundReached
//   kRemovalsUnfinishedRecord the record of a worker still at work after gWaitBounds.workerMs
//   RunUninstall(...)         the body of WinMain; returns the exit code. Every run ends: past
//                             the worker's bound, with or without a window, it goes on to the
//                             hand-off and ends through hooks->endWithWorkerRunning
#pragma once
#include <windows.h>
#include "core/install_paths.h"
#include "ui/progress_window.h"

struct RunHooks {
    void (*createProgressWindow)(ProgressUi* ui, HINSTANCE instance);
    HANDLE (*startThread)(LPTHREAD_START_ROUTINE body, void* argument);
    void (*removeDevicesAndPackages)();
    void (*endWithWorkerRunning)(UINT exitCode);
};

extern const RunHooks kSystemRunHooks;
constexpr char kRemovalsUnfinishedRecord[] =
    "The removals did not finish in time; the run ends without them.\n";

enum {
    kLoopEnded = 0,
    kLoopBoundReached = 1,
};

typedef BOOL(WINAPI* GetMessageFunction)(LPMSG message, HWND window, UINT first, UINT last);

int PrepareUninstall(InstallPaths* paths);
DWORD WINAPI UninstallWorker(void* ui);
int RunMessageLoop(GetMessageFunction getMessage, UINT_PTR boundTimer, int* exitCode);
int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks);
