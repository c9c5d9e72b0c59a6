// Run sequence: preparation on the main thread, removals on the worker, the bar on the animator,
// and the hand-off to the self-removal script once the message loop has ended.
#include "core/run_sequence.h"

#include "core/activity_log.h"
#include "core/file_cleanup.h"
#include "core/progress_steps.h"
#include "core/redirection_guard.h"
#include "core/run_journal.h"
#include "core/self_removal.h"
#include "core/service_shutdown.h"
#include "core/system_dlls.h"
#include "core/system_kind.h"
#include "core/time_limits.h"
#include "core/uninstall_notice.h"
#include "driver/registry_cleanup.h"
#include "ui/progress_animation.h"

static HANDLE StartSystemThread(LPTHREAD_START_ROUTINE body, void* argument)
{
    return CreateThread(NULL, 0, body, argument, 0, NULL);
}

// Past a bound a thread may be stuck inside a system call, holding a lock that the C runtime's
// exit (its stream and heap locks) or a DLL's detach code (the Setup API's, the loader's) would
// wait for, so that returning from WinMain could hang the end of the run. The process ends at
// once instead, with the exit code it would have had: nothing is left to flush (every record is
// closed when written, and the script is written and started).
static void EndProcessNow(UINT exitCode)
{
    TerminateProcess(GetCurrentProcess(), exitCode);
}

const RunHooks kSystemRunHooks = {
    .createProgressWindow = CreateProgressWindow,
    .startThread = StartSystemThread,
    .endWithThreadRunning = EndProcessNow,
    .cleanUpFiles = CleanUpPackageFiles,
    .getMessage = GetMessageA,
    .devicesAndPackages = &kSystemDevicesAndPackagesCalls,
    .selfRemoval = &kSystemSelfRemovalCalls,
    .redirectionGuard = &kSystemRedirectionGuardCalls,
    .uninstallNotice = &kSystemUninstallNoticeCalls,
    .systemKind = AskSystemKind,
    .runOutcome = &kSystemRunOutcomeCalls,
    .bounds = kProductWaitBounds,
};

// A stage that may never return, run here when no thread of its own can start.
struct InlineStage {
    LPTHREAD_START_ROUTINE body;
    const char* pastBoundRecords[2];  // what the run records when it ends at the bound
    volatile LONG state;
};

// The run's own state, the one writable record of this file. Its stages' threads and the inline
// stages' timer callbacks reach it through their fixed signatures, and a stage left past its
// bound still uses it after RunUninstall has returned, so it lives for the process: the run's
// hooks; the machine's kind, asked once at the run's start, and the places filled for it; the
// journal every stage records into; the window's record; the install directory the clean-up
// checked, handed back here (the clean-up may still run when the run ends past its bound), where
// the hand-off finds it, held open until then; and the two stages that run inline when no thread
// of their own can start.
static DWORD WINAPI CleanUpFilesStage(void*);
struct RunState {
    const RunHooks* hooks = &kSystemRunHooks;
    SystemKind kind;
    InstallPaths paths;
    RunJournal journal;
    ProgressUi ui;
    HANDLE checkedInstallDir;
    InlineStage cleanupHere = {CleanUpFilesStage, {kCleanupUnfinishedRecord, kRemovalsUnfinishedRecord}, 0};
    InlineStage workerHere = {UninstallWorker, {kRemovalsUnfinishedRecord, NULL}, 0};
};
static RunState sRun;

// The run's last step, whoever takes it: the script, the outcome's event, then the end, at once
// when a thread was left inside a stage past its bound.
static void HandOff(bool threadLeftRunning, UINT exitCode)
{
    HANDLE checked = InterlockedExchangePointer(&sRun.checkedInstallDir, NULL);
    LaunchSelfRemoval(&sRun.journal, checked, sRun.hooks->selfRemoval);
    // The script and the remover hold their own copies now. The folder goes only with its last
    // handle, and this one is not needed again: a walk still stuck past its bound is in a call
    // that never returns, and the run ends right here.
    if (checked) CloseHandle(checked);
    // Last, so that it holds every failure of the run, the script's own included.
    ReportRunOutcome(&sRun.journal, sRun.hooks->runOutcome, sRun.hooks->bounds.outcomeReportMs);
    if (threadLeftRunning) sRun.hooks->endWithThreadRunning(exitCode);
}

enum { kStageRunning, kStageDone, kStageEndedTheRun };

static VOID CALLBACK EndTheRunAtTheBound(void* argument, BOOLEAN)
{
    InlineStage* stage = (InlineStage*)argument;
    if (InterlockedCompareExchange(&stage->state, kStageEndedTheRun, kStageRunning) != kStageRunning)
        return;
    for (const char* record : stage->pastBoundRecords)
        if (record) LogFailure(&sRun.journal, "%s", record);
    HandOff(true, 0);
}

// Without a thread of its own the stage runs on this one, and a timer-queue timer, whose thread
// the system makes, ends the run at the bound as this thread does past a stuck thread's bound:
// records, hand-off, exit code 0. The thread that is stuck is this one, the window's, so nothing
// more can be shown or waited for, and the run cannot go on to a later stage either. Where not
// even the timer can be made the stage runs unbounded: nothing else could end it. kStageDone, or
// kStageEndedTheRun when the stage came back after the timer had ended the run.
static int RunHereWithin(InlineStage* stage, void* argument, DWORD boundMs)
{
    stage->state = kStageRunning;
    HANDLE timer = NULL;
    if (!CreateTimerQueueTimer(&timer, NULL, EndTheRunAtTheBound, stage, boundMs, 0,
                               WT_EXECUTEONLYONCE | WT_EXECUTELONGFUNCTION))
        timer = NULL;
    stage->body(argument);
    InterlockedCompareExchange(&stage->state, kStageDone, kStageRunning);
    // Waits for a callback under way: the run's end is the callback's once it has begun.
    if (timer) DeleteTimerQueueTimer(NULL, timer, INVALID_HANDLE_VALUE);
    return stage->state;
}

static DWORD WINAPI CleanUpFilesStage(void* argument)
{
    RunState* run = (RunState*)argument;
    run->hooks->cleanUpFiles(&run->journal, &run->paths, &run->checkedInstallDir);
    return 0;
}

int PrepareUninstall(const RunHooks* hooks)
{
    // The run's first stage asks the machine's kind, once; every later stage takes it, and the
    // places filled for it, from here, and records into the journal that writes to its log.
    sRun.hooks = hooks;
    sRun.kind = hooks->systemKind();
    FillInstallPaths(&sRun.paths, sRun.kind.is64BitSystem);
    StartJournal(&sRun.journal, sRun.paths.logPath);
    StopPackageServices(&sRun.journal, hooks->bounds.toolRunMs);
    // The clean-up deletes in folders users can write (the Windows Temp, the install tree), where
    // a file held by a lock never released (a batch oplock never acknowledged) makes a delete wait
    // for ever. So it runs on a thread of its own, after the services and the pause as before,
    // while this thread waits for it, and no other, within its bound: until then it is the only
    // thread at work, as if this one ran it. Past the bound the run goes on beside it, the window
    // is shown and the removals run, and the run ends through the end door.
    sRun.checkedInstallDir = NULL;
    HANDLE cleanup = hooks->startThread(CleanUpFilesStage, &sRun);
    if (!cleanup)
        return RunHereWithin(&sRun.cleanupHere, &sRun, hooks->bounds.fileCleanupMs) == kStageDone
                   ? kPrepared
                   : kRunEndedInPreparation;
    bool done = WaitForSingleObject(cleanup, hooks->bounds.fileCleanupMs) == WAIT_OBJECT_0;
    CloseHandle(cleanup);
    if (done) return kPrepared;
    LogFailure(&sRun.journal, "%s", kCleanupUnfinishedRecord);
    return kCleanupLeftRunning;
}

DWORD WINAPI UninstallWorker(void* argument)
{
    ProgressUi* ui = (ProgressUi*)argument;
    const RunHooks* hooks = sRun.hooks;
    RunJournal* journal = &sRun.journal;
    ReportProgress(ui, kProgressNoticeOpen);
    UninstallNotice notice = {NULL, NULL};
    OpenUninstallNotice(journal, &notice);
    ReportProgress(ui, kProgressRemoving);
    RemoveDevicesAndPackages(journal, hooks->bounds.nativeHelperMs, sRun.kind, hooks->devicesAndPackages);
    DeletePolicyValue(journal);
    DeleteUninstallEntry(journal, sRun.kind.is64BitSystem);
    ReportProgress(ui, kProgressRemoved);
    CloseUninstallNotice(notice, hooks->uninstallNotice);
    ReportProgress(ui, kProgressFinished);
    return 0;
}

int RunMessageLoop(const RunHooks* hooks, UINT_PTR boundTimer, int* exitCode)
{
    MSG message;
    BOOL got;
    *exitCode = 0;
    while ((got = hooks->getMessage(&message, NULL, 0, 0)) > 0) {
        if (boundTimer && message.message == WM_TIMER && message.hwnd == NULL &&
            message.wParam == boundTimer)
            return kLoopBoundReached;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // -1 is a failed call, and the message was never filled in.
    if (got != 0) return kLoopFailed;
    *exitCode = (int)message.wParam;
    return kLoopEnded;
}

DWORD RemainingBoundMs(DWORD boundMs, DWORD startTick, DWORD nowTick)
{
    DWORD elapsed = nowTick - startTick;  // unsigned: right across the tick's wrap
    return elapsed < boundMs ? boundMs - elapsed : 0;
}

// The work phase's threads, as they were started.
struct WorkThreads {
    HANDLE worker;
    HANDLE animator;
    DWORD workerStartTick;
};

// How the work phase ended, each way once.
enum WorkEnd {
    kWorkEndedAtTheQuitMessage,  // the window's loop: the usual end, its exit code the quit's
    kWorkEndedAtTheBound,        // the loop's timer at the worker's bound, the worker still inside
    kWorkEndedWithoutTheLoop,    // no window, animator or timer to end a loop: the worker awaited
    kWorkEndedByAFailedLoop,     // the loop failed: the rest of the worker's bound awaited
    kWorkEndedTheRunInline,      // no worker thread, and the inline stage's bound ended the run
};

static WorkThreads StartTheWork(int showCommand)
{
    WorkThreads threads;
    threads.workerStartTick = GetTickCount();
    threads.worker = sRun.hooks->startThread(UninstallWorker, &sRun.ui);
    threads.animator = sRun.hooks->startThread(ProgressAnimator, &sRun.ui);
    if (sRun.ui.window) {
        ShowWindow(sRun.ui.window, showCommand);
        UpdateWindow(sRun.ui.window);
    }
    return threads;
}

// The quit message only comes from the window, after the animator has seen the worker finish.
// Without a worker thread the phases run here; without the window, the animator or the bound's
// timer nothing would ever end the loop, so the run waits for the worker and goes straight on.
// Either way the worker gets its bound, bounds.workerMs: a Setup API call that never returns
// must not hold the run (and its window, which refuses to close) for ever. A loop that fails
// leaves the worker the rest of its bound, and its record comes after the worker's so that the
// log keeps one writer at a time.
static WorkEnd AwaitTheWork(const WorkThreads& threads, int* exitCode)
{
    *exitCode = 0;
    const DWORD workerMs = sRun.hooks->bounds.workerMs;
    if (!threads.worker && RunHereWithin(&sRun.workerHere, &sRun.ui, workerMs) == kStageEndedTheRun)
        return kWorkEndedTheRunInline;
    UINT_PTR bound = sRun.ui.window && threads.animator ? SetTimer(NULL, 0, workerMs, NULL) : 0;
    WorkEnd end = kWorkEndedWithoutTheLoop;
    if (bound) {
        switch (RunMessageLoop(sRun.hooks, bound, exitCode)) {
        case kLoopEnded: end = kWorkEndedAtTheQuitMessage; break;
        case kLoopBoundReached: end = kWorkEndedAtTheBound; break;
        default: end = kWorkEndedByAFailedLoop; break;
        }
        KillTimer(NULL, bound);
    }
    if (threads.worker && (end == kWorkEndedWithoutTheLoop || end == kWorkEndedByAFailedLoop))
        WaitForSingleObject(threads.worker,
                            RemainingBoundMs(workerMs, threads.workerStartTick, GetTickCount()));
    if (end == kWorkEndedByAFailedLoop) LogFailure(&sRun.journal, "%s", kMessageLoopFailedRecord);
    return end;
}

int RunUninstall(HINSTANCE instance, int showCommand, const RunHooks* hooks)
{
    LimitDllSearchToSystem();
    EnableRedirectionGuard(hooks->redirectionGuard);
    sRun.ui = ProgressUi();
    hooks->createProgressWindow(&sRun.ui, instance);
    int prepared = PrepareUninstall(hooks);
    // The clean-up's own bound ended the run, with its hand-off, from the timer's thread.
    if (prepared == kRunEndedInPreparation) return 0;

    WorkThreads threads = StartTheWork(showCommand);
    int exitCode = 0;
    // The inline worker's bound ended the run the same way.
    if (AwaitTheWork(threads, &exitCode) == kWorkEndedTheRunInline) return 0;
    // The worker's last step says it is done; its thread may still be on its way out.
    bool removalsUnfinished = CurrentProgress(&sRun.ui) != kProgressFinished;
    if (removalsUnfinished) LogFailure(&sRun.journal, "%s", kRemovalsUnfinishedRecord);
    if (threads.worker) CloseHandle(threads.worker);
    if (threads.animator) CloseHandle(threads.animator);

    // Every other end: the hand-off, at once past a stage's bound with its thread still inside.
    HandOff(removalsUnfinished || prepared == kCleanupLeftRunning, (UINT)exitCode);
    return exitCode;
}
