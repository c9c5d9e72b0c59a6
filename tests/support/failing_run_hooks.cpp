/*
 * Builds a hook table in which chosen steps fail and the rest still reach kSystemRunHooks. The
 * thread starters pick which start to refuse by comparing the body's address. A start that
 * succeeds leaves a duplicate handle in gStartedRunThreads, which collects them until
 * TakeStartedRunThreads hands them over.
 */
#include "failing_run_hooks.h"

#include "ui/progress_animation.h"

namespace {

std::vector<HANDLE> gStartedRunThreads;

HANDLE RefuseStart()
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
}

// The run closes the handle it gets; the caller's own handle outlives that.
HANDLE StartAndKeep(LPTHREAD_START_ROUTINE body, void* argument)
{
    // If duplication fails, the run still gets its thread; only the extra handle is missing from
    // the list.
    HANDLE thread = kSystemRunHooks.startThread(body, argument);
    HANDLE kept = NULL;
    if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &kept, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS))
        gStartedRunThreads.push_back(kept);
    return thread;
}

HANDLE StartEveryThread(LPTHREAD_START_ROUTINE body, void* argument)
{
    return StartAndKeep(body, argument);
}

}  // namespace

void CreateNoProgressWindow(ProgressUi*, HINSTANCE) {}

HANDLE StartNoThread(LPTHREAD_START_ROUTINE, void*)
{
    return RefuseStart();
}

HANDLE StartAllButWorker(LPTHREAD_START_ROUTINE body, void* argument)
{
    return body == UninstallWorker ? RefuseStart() : StartAndKeep(body, argument);
}

HANDLE StartAllButAnimator(LPTHREAD_START_ROUTINE body, void* argument)
{
    return body == ProgressAnimator ? RefuseStart() : StartAndKeep(body, argument);
}

RunHooks FailingRunHooks(const RunFault& fault)
{
    RunHooks hooks = kSystemRunHooks;
    if (fault.noWindow) hooks.createProgressWindow = CreateNoProgressWindow;
    // Both faults are tested first, because either single-fault starter would let the other thread
    // start.
    if (fault.noWorkerThread && fault.noAnimatorThread) hooks.startThread = StartNoThread;
    else if (fault.noWorkerThread) hooks.startThread = StartAllButWorker;
    else if (fault.noAnimatorThread) hooks.startThread = StartAllButAnimator;
    else hooks.startThread = StartEveryThread;
    return hooks;
}

std::vector<HANDLE> TakeStartedRunThreads()
{
    std::vector<HANDLE> started;
    // The swap empties the shared list, so no handle is handed out twice.
    started.swap(gStartedRunThreads);
    return started;
}
