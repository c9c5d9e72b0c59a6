// Run sequence: the one fixed order of the whole run.
//   PrepareUninstall(paths)   main-thread preparation: locations, shutdown commands, file clean-up
//   UninstallWorker(ui)       the worker thread's body: notice, devices, packages, registry
//   RunHooks                  the two system calls whose failure the run must survive, replaceable
//                             so that a test can make them fail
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

int PrepareUninstall(InstallPaths* paths);
DWORD WINAPI UninstallWorker(void* ui);
int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks);
