// Run sequence: the one fixed order of the whole run.
//   PrepareUninstall(paths)   main-thread preparation: locations, shutdown commands, file clean-up
//   UninstallWorker(ui)       the worker thread's body: notice, devices, packages, registry
//   RunHooks                  the two system calls whose failure the run must survive, replaceable
//                             so that a test can make them fail
//   RunMessageLoop(get)       the message loop through the GetMessageA given; the quit message's
//                             wParam, or 0 when the call fails (-1)
//   kWorkerStoppedWaitingRecord   the record of a worker not waited for past gWaitBounds.workerMs
//   RunUninstall(...)         the body of WinMain; returns the exit code
#pragma once
#include <windows.h>
#include "core/install_paths.h"
#include "ui/progress_window.h"

struct RunHooks {
    void (*createProgressWindow)(ProgressUi* ui, HINSTANCE instance);
    HANDLE (*startThread)(LPTHREAD_START_ROUTINE body, void* argument);
};

extern const RunHooks kSystemRunHooks;
constexpr char kWorkerStoppedWaitingRecord[] = "Worker did not end in time; the run ends without it.\n";

typedef BOOL(WINAPI* GetMessageFunction)(LPMSG message, HWND window, UINT first, UINT last);

int PrepareUninstall(InstallPaths* paths);
DWORD WINAPI UninstallWorker(void* ui);
int RunMessageLoop(GetMessageFunction getMessage);
int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks);
