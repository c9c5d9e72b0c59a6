// The whole run sequence in this process, with the window or the threads made to fail through the
// run's seams: every combination must still finish the worker's phases and return 0, never hang.
#include <gtest/gtest.h>

#include <vector>

#include "core/run_sequence.h"
#include "ui/progress_window.h"

namespace {

bool gWorkerStarts = true;
bool gAnimatorStarts = true;
std::vector<HANDLE> gStartedThreads;

void CreateNoWindow(ProgressUi*, HINSTANCE) {}

HANDLE StartSomeThreads(LPTHREAD_START_ROUTINE body, void* argument)
{
    bool isWorker = body == UninstallWorker;
    if (isWorker ? !gWorkerStarts : !gAnimatorStarts) return NULL;
    HANDLE thread = CreateThread(NULL, 0, body, argument, 0, NULL);
    HANDLE kept = NULL;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &kept, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    gStartedThreads.push_back(kept);
    return thread;
}

struct Fault {
    const char* name;
    bool window, worker, animator;
};

class RunFaults : public ::testing::TestWithParam<Fault> {};

struct RunResult {
    RunHooks hooks;
    int exitCode = -1;
};

DWORD WINAPI RunOnItsOwnThread(void* argument)
{
    RunResult* run = (RunResult*)argument;
    run->exitCode = RunUninstall(GetModuleHandleA(NULL), SW_SHOWNORMAL, &run->hooks);
    return 0;
}

TEST_P(RunFaults, RunStillCompletes)
{
    const Fault& fault = GetParam();
    gProgressUi = ProgressUi();
    gWorkerStarts = fault.worker;
    gAnimatorStarts = fault.animator;
    gStartedThreads.clear();

    RunResult run;
    run.hooks.createProgressWindow = fault.window ? CreateProgressWindow : CreateNoWindow;
    run.hooks.startThread = StartSomeThreads;
    // The run gets a thread of its own so that a hang shows as a failure, not a stuck test.
    HANDLE runner = CreateThread(NULL, 0, RunOnItsOwnThread, &run, 0, NULL);
    ASSERT_TRUE(runner != NULL);
    if (WaitForSingleObject(runner, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the run hung (progress " << gProgressUi.progress << ")";
        fflush(stdout);
        ExitProcess(1);
    }
    CloseHandle(runner);
    // The window went with the thread that made it; the class stays and would make the next
    // case's registration fail.
    UnregisterClassA("MyWindows", GetModuleHandleA(NULL));

    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(kProgressFinished, gProgressUi.progress);
    EXPECT_EQ(fault.window, gProgressUi.window != NULL);
    EXPECT_EQ((size_t)(fault.worker + fault.animator), gStartedThreads.size());
    // Whatever the run left behind must end by itself too (an animator without a window).
    for (HANDLE thread : gStartedThreads) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "a thread kept running";
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(0u, code);
        CloseHandle(thread);
    }
}

// Each case is registered as a CTest entry of its own, on a machine of its own.
const Fault kFaults[] = {
    {"NoWindow", false, true, true},
    {"NoWorkerThread", true, false, true},
    {"NoAnimatorThread", true, true, false},
    {"NoThreads", true, false, false},
    {"NoWindowNoThreads", false, false, false},
    {"NoWindowNoAnimator", false, true, false},
    {"NoWindowNoWorker", false, false, true},
    {"NothingFails", true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Hooks, RunFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
