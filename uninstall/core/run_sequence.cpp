// Run sequence: preparation on the main thread, removals on the worker, the bar on the animator,
// and the hand-off to the self-removal script once the message loop has ended.
#include "core/run_sequence.h"

#include "core/activity_log.h"
#include "core/file_cleanup.h"
#include "core/hidden_process.h"
#include "core/native_helper.h"
#include "core/self_removal.h"
#include "core/service_shutdown.h"
#include "core/uninstall_notice.h"
#include "driver/registry_cleanup.h"
#include "ui/progress_animation.h"

static HANDLE StartSystemThread(LPTHREAD_START_ROUTINE body, void* argument)
{
    return CreateThread(NULL, 0, body, argument, 0, NULL);
}

const RunHooks kSystemRunHooks = {CreateProgressWindow, StartSystemThread};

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
    RunDeviceAndPackagePhases();
    DeletePolicyValue();
    DeleteUninstallEntry();
    ReportProgress(ui, kProgressRemoved);
    CloseUninstallNotice(notice);
    ReportProgress(ui, kProgressFinished);
    return 0;
}

int RunMessageLoop(GetMessageFunction getMessage)
{
    MSG message;
    BOOL got;
    while ((got = getMessage(&message, NULL, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // -1 is a failed call, and the message was never filled in: the run still ends as usual.
    return got == 0 ? (int)message.wParam : 0;
}

int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks)
{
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
    int exitCode = 0;
    if (!worker) UninstallWorker(&gProgressUi);
    if (gProgressUi.window && animator) {
        exitCode = RunMessageLoop(GetMessageA);
    } else if (worker && WaitForSingleObject(worker, gWaitBounds.workerMs) != WAIT_OBJECT_0) {
        // Only a worker stuck in a system call gets here. The process's end takes it along.
        LogMessage("%s", kWorkerStoppedWaitingRecord);
    }
    if (worker) CloseHandle(worker);
    if (animator) CloseHandle(animator);

    LaunchSelfRemoval(&gInstallPaths);
    return exitCode;
}
