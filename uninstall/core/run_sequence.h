// Run sequence: the one fixed order of the whole run.
//   PrepareUninstall(hooks)   main-thread preparation: the machine's kind, the places and the
//                             run's journal (core/run_journal.h) that every stage records into,
//                             shutdown commands, file clean-up (each within its bound in the
//                             run's hooks, RunHooks.bounds: every bound is in core/time_limits.h);
//                             kPrepared, kCleanupLeftRunning (past the bound, the run goes on
//                             beside it) or kRunEndedInPreparation
//   UninstallWorker(ui)       the worker thread's body: notice, devices, packages, registry, each
//                             reported as its step (core/progress_steps.h)
//   RunHooks                  the system calls whose failure the run must survive, the file
//                             clean-up stage and the process's end past a bound, the call
//                             records of the modules the run hands them to (devices and
//                             packages, the self-removal's folder and remover, RedirectionGuard, the
//                             uninstall notice, the outcome's event log), the machine's kind,
//                             replaceable so that a
//                             test can make them fail, hang or be watched, and the bounds the
//                             run hands its waits, which a test shortens; kSystemRunHooks the
//                             real ones, with kProductWaitBounds
//   RunMessageLoop(hooks, boundTimer, &exitCode)
//                             the message loop through the hooks' getMessage, until the quit
//                             message (*exitCode its wParam), a failed call (-1; *exitCode 0), or
//                             the thread timer boundTimer: kLoopEnded, kLoopFailed or
//                             kLoopBoundReached
//   RemainingBoundMs(bound, start, now)
//                             what is left of a bound started at tick start, at tick now
//   k...Record                the records of a stage past its bound, and of a failed loop
//   RunUninstall(...)         the body of WinMain; returns the exit code. Every run ends: past
//                             a bound, with or without a window or threads, it goes on to the
//                             hand-off and ends through hooks->endWithThreadRunning
#pragma once
#include <windows.h>
#include "core/install_paths.h"
#include "core/protected_folder.h"
#include "core/redirection_guard.h"
#include "core/run_journal.h"
#include "core/self_removal.h"
#include "core/system_kind.h"
#include "core/time_limits.h"
#include "core/uninstall_notice.h"
#include "driver/devices_and_packages.h"
#include "ui/progress_window.h"

typedef BOOL(WINAPI* GetMessageFunction)(LPMSG message, HWND window, UINT first, UINT last);

struct RunHooks {
    // As CreateProgressWindow (ui/progress_window.h).
    void (*createProgressWindow)(ProgressUi* ui, HINSTANCE instance);
    // As CreateThread, with the defaults: the clean-up's, the worker's and the animator's threads.
    HANDLE (*startThread)(LPTHREAD_START_ROUTINE body, void* argument);
    // Ends this process at once, past a bound with a thread still inside a stage.
    void (*endWithThreadRunning)(UINT exitCode);
    // As CleanUpPackageFiles (core/file_cleanup.h): the stage the preparation bounds.
    void (*cleanUpFiles)(RunJournal* journal, const InstallPaths* paths, HANDLE* checkedInstallDir);
    // As GetMessageA: the message loop's.
    GetMessageFunction getMessage;
    // The worker's devices and packages (driver/devices_and_packages.h).
    const DevicesAndPackagesCalls* devicesAndPackages;
    // The self-removal script's fresh folder and the remover's image (core/self_removal.h).
    const SelfRemovalCalls* selfRemoval;
    // Where RedirectionGuard's switch is found (core/redirection_guard.h).
    const RedirectionGuardCalls* redirectionGuard;
    // The uninstall notice's wait for an ack (core/uninstall_notice.h).
    const UninstallNoticeCalls* uninstallNotice;
    // As AskSystemKind (core/system_kind.h): the machine's kind, asked once at the run's start.
    SystemKind (*systemKind)();
    // The event log that takes the run's outcome (core/run_outcome.h).
    const RunOutcomeCalls* runOutcome;
    // Every wait's bound, each handed to the wait it bounds (core/time_limits.h).
    WaitBounds bounds;
};

extern const RunHooks kSystemRunHooks;
constexpr char kRemovalsUnfinishedRecord[] =
    "The removals did not finish in time; the run ends without them.\n";
constexpr char kCleanupUnfinishedRecord[] =
    "The file clean-up did not finish in time and was left running.\n";
constexpr char kMessageLoopFailedRecord[] =
    "The message loop failed; the run waited for the removals without it.\n";

enum {
    kLoopEnded = 0,
    kLoopBoundReached = 1,
    kLoopFailed = 2,
};

enum {
    kPrepared = 0,
    kCleanupLeftRunning = -1,     // past its bound on its own thread
    kRunEndedInPreparation = -2,  // past its bound without a thread: the run was ended there
};

int PrepareUninstall(const RunHooks* hooks);
DWORD WINAPI UninstallWorker(void* ui);
int RunMessageLoop(const RunHooks* hooks, UINT_PTR boundTimer, int* exitCode);
DWORD RemainingBoundMs(DWORD boundMs, DWORD startTick, DWORD nowTick);
int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks);
