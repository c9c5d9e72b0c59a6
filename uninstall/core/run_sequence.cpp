// Run sequence: preparation on the main thread, removals on the worker, the bar on the animator,
// and the hand-off to the self-removal script once the message loop has ended.
#include "core/run_sequence.h"

#include "core/activity_log.h"
#include "core/file_cleanup.h"
#include "core/hidden_process.h"
#include "core/native_helper.h"
#include "core/redirection_guard.h"
#include "core/self_removal.h"
#include "core/service_shutdown.h"
#include "core/system_dlls.h"
#include "core/system_kind.h"
#include "core/uninstall_notice.h"
#include "driver/registry_cleanup.h"
#include "ui/progress_animation.h"

static HANDLE StartSystemThread(LPTHREAD_START_ROUTINE body, void* argument)
{
    return CreateThread(NULL, 0, body, argument, 0, NULL);
}

// Past the bound the worker may be stuck inside a system call, holding a lock that the C
// runtime's exit (its stream and heap locks) or a DLL's detach code (the Setup API's, the
// loader's) would wait for, so that returning from WinMain could hang the end of the run. The
// process ends at once instead, with the exit code it would have had: nothing is left to flush
// (every record is closed when written, and the script is written and started).
static void EndProcessNow(UINT exitCode)
{
    TerminateProcess(GetCurrentProcess(), exitCode);
}

const RunHooks kSystemRunHooks = {CreateProgressWindow, StartSystemThread, RunDeviceAndPackagePhases,
                                  EndProcessNow};

// The worker's Setup API phases as the run's hooks give them; set before the worker starts.
static void (*sRemoveDevicesAndPackages)() = RunDeviceAndPackagePhases;

int PrepareUninstall(InstallPaths* paths)
{
    FillInstallPaths(paths, Is64BitSystem());
    StopPackageServices();
    CheckAndDeleteFile(paths->serviceLogPath);
    DeleteDirectoryTree(paths->installDir);
    return 0;
}

DWORD WINAPI UninstallWorker(void* argument)
{
    ProgressUi* ui = (ProgressUi*)argument;
    ReportProgress(ui, kProgressNoticeOpen);
    UninstallNotice notice = {NULL, NULL};
    OpenUninstallNotice(&notice);
    ReportProgress(ui, kProgressRemoving);
    sRemoveDevicesAndPackages();
    DeletePolicyValue();
    DeleteUninstallEntry();
    ReportProgress(ui, kProgressRemoved);
    CloseUninstallNotice(notice);
    ReportProgress(ui, kProgressFinished);
    return 0;
}

int RunMessageLoop(GetMessageFunction getMessage, UINT_PTR boundTimer, int* exitCode)
{
    MSG message;
    BOOL got;
    *exitCode = 0;
    while ((got = getMessage(&message, NULL, 0, 0)) > 0) {
        if (boundTimer && message.message == WM_TIMER && message.hwnd == NULL &&
            message.wParam == boundTimer)
            return kLoopBoundReached;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // -1 is a failed call, and the message was never filled in: the run still ends as usual.
    if (got == 0) *exitCode = (int)message.wParam;
    return kLoopEnded;
}

int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks)
{
    LimitDllSearchToSystem();
    EnableRedirectionGuard();
    sRemoveDevicesAndPackages = hooks->removeDevicesAndPackages;
    hooks->createProgressWindow(&gProgressUi, instance);
    PrepareUninstall(&gInstallPaths);

    HANDLE worker = hooks->startThread(UninstallWorker, &gProgressUi);
    HANDLE animator = hooks->startThread(ProgressAnimator, &gProgressUi);
    if (gProgressUi.window) {
        ShowWindow(gProgressUi.window, showCommand);
        UpdateWindow(gProgressUi.window);
    }

    // The quit message only comes from the window, after the animator has seen the worker
    // finish. Without a worker thread the phases run here; without the window or the animator
    // nothing would ever end the loop, so the run waits for the worker and goes straight on.
    // Either way the worker gets gWaitBounds.workerMs: a Setup API call that never returns must
    // not hold the run (and its window, which refuses to close) for ever.
    int exitCode = 0;
    if (!worker) UninstallWorker(&gProgressUi);
    if (gProgressUi.window && animator) {
        UINT_PTR bound = SetTimer(NULL, 0, gWaitBounds.workerMs, NULL);
        RunMessageLoop(GetMessageA, bound, &exitCode);
        if (bound) KillTimer(NULL, bound);
    } else if (worker) {
        WaitForSingleObject(worker, gWaitBounds.workerMs);
    }
    // The worker's last step says it is done; its thread may still be on its way out.
    bool removalsUnfinished = CurrentProgress(&gProgressUi) != kProgressFinished;
    if (removalsUnfinished) LogMessage("%s", kRemovalsUnfinishedRecord);
    if (worker) CloseHandle(worker);
    if (animator) CloseHandle(animator);

    LaunchSelfRemoval(&gInstallPaths);
    if (removalsUnfinished) hooks->endWithWorkerRunning((UINT)exitCode);
    return exitCode;
}
