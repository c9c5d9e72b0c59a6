// The whole run sequence in this process, with the window or the threads made to fail through the
// run's seams: every combination must still finish the worker's phases and return 0, never hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/activity_log.h"
#include "core/install_paths.h"
#include "core/system_kind.h"
#include "core/run_sequence.h"
#include "core/self_removal.h"
#include "core/time_limits.h"
#include "failing_run_hooks.h"
#include "install_log.h"
#include "test_support.h"
#include "ui/progress_window.h"
#include "machine_policy.h"
#include "oplock_model.h"
#include "planted_marker.h"

namespace {

using Strings = std::vector<std::string>;

// The places the run fills for itself on this machine (every fault keeps the machine's kind).
InstallPaths RunsPaths()
{
    InstallPaths paths;
    FillInstallPaths(&paths, Is64BitSystem());
    return paths;
}

struct Fault {
    const char* name;
    RunFault fault;
};

// Each row runs the whole sequence on the machine: a prefix of its own for each.
MACHINE_POLICY("Hooks/RunFaults", "prefix:own");
MACHINE_POLICY("Bounds/RunBounds", "prefix:own");
// The stuck stages wait for their shortened bounds, and the runs for their scripts' pauses: no
// work of the machine has to end within those bounds (the run's calls are the failing hooks).
MACHINE_POLICY("Bounds/RunBounds.EndAtTheBoundWithTheirRecords/CleanupHangs", "load:waiting");
MACHINE_POLICY("Bounds/RunBounds.EndAtTheBoundWithTheirRecords/CleanupHangsWithoutThreads",
               "load:waiting");
MACHINE_POLICY("Bounds/RunBounds.EndAtTheBoundWithTheirRecords/RemovalsHangWithoutAWorkerThread",
               "load:waiting");
MACHINE_POLICY("Bounds/RunBounds.EndAtTheBoundWithTheirRecords/RemovalsHangWithoutThreads",
               "load:waiting");
MACHINE_POLICY("Bounds/RunBounds.EndAtTheBoundWithTheirRecords/GetMessageFailsWhileRemovalsHang",
               "load:waiting");
MACHINE_POLICY("WorkerBound", "load:waiting");

class RunFaults : public ::testing::TestWithParam<Fault> {};

struct RunResult {
    RunHooks hooks;
    int exitCode = -1;
    DWORD returnedTick = 0;
};

DWORD WINAPI RunOnItsOwnThread(void* argument)
{
    RunResult* run = (RunResult*)argument;
    // This process goes on after the run: the remover waits for no end of it.
    run->hooks.selfRemoval = InProcessSelfRemoval();
    run->exitCode = RunUninstall(GetModuleHandleA(NULL), SW_SHOWNORMAL, &run->hooks);
    run->returnedTick = GetTickCount();
    return 0;
}

// The run gets a thread of its own so that a hang shows as a failure, not a stuck test: a run
// still going after the bound ends this process with the failure said. Its nine tools start
// through qemu in the 32-bit build, which a loaded machine slows to seconds each.
void RunToItsEnd(RunResult* run, const char* hang)
{
    HANDLE runner = CreateThread(NULL, 0, RunOnItsOwnThread, run, 0, NULL);
    ASSERT_TRUE(runner != NULL);
    if (WaitForSingleObject(runner, 150000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << hang << " (progress " << CurrentProgress(RunProgressUi()) << ")";
        fflush(stdout);
        ExitProcess(1);
    }
    CloseHandle(runner);
}

TEST_P(RunFaults, RunStillCompletes)
{
    const RunFault& fault = GetParam().fault;

    RunResult run;
    run.hooks = FailingRunHooks(fault);
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(&run, "the run hung"));
    // The window went with the thread that made it; the class stays and would make the next
    // case's registration fail.
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));

    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(kProgressFinished, RunProgressUi()->progress);
    EXPECT_EQ(!fault.noWindow, RunProgressUi()->window != NULL);
    std::vector<HANDLE> started = TakeStartedRunThreads();
    // The file clean-up's thread is refused only where every start is.
    const bool cleanupThread = !(fault.noWorkerThread && fault.noAnimatorThread);
    EXPECT_EQ((size_t)(cleanupThread + !fault.noWorkerThread + !fault.noAnimatorThread), started.size());
    // Whatever the run left behind must end by itself too (an animator without a window).
    for (HANDLE thread : started) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "a thread kept running";
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(0u, code);
        CloseHandle(thread);
    }
}

// Each case is registered as a CTest entry of its own, on a machine of its own.
const Fault kFaults[] = {
    {"NoWindow", {true, false, false}},
    {"NoWorkerThread", {false, true, false}},
    {"NoAnimatorThread", {false, false, true}},
    {"NoThreads", {false, true, true}},
    {"NoWindowNoThreads", {true, true, true}},
    {"NoWindowNoAnimator", {true, false, true}},
    {"NoWindowNoWorker", {true, true, false}},
    {"NothingFails", {false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(Hooks, RunFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });

// ---- the message loop's end ----

// What each GetMessageA call answers, in order; a failed call (-1) leaves the message as garbage,
// as the real call leaves it unfilled.
struct MessageStep {
    BOOL result;
    UINT message;
    WPARAM wParam;
};
const MessageStep* gSteps = nullptr;
size_t gStepCount = 0, gCalls = 0;

BOOL WINAPI ScriptedGetMessage(LPMSG message, HWND, UINT, UINT)
{
    const MessageStep& step = gSteps[gCalls < gStepCount ? gCalls : gStepCount - 1];
    ++gCalls;
    memset(message, 0, sizeof *message);
    message->message = step.result == 0 ? WM_QUIT : step.message;
    message->wParam = step.result == -1 ? (WPARAM)0xDEADBEEF : step.wParam;
    return step.result;
}

MACHINE_POLICY("MessageLoop", "prefix:shared");

// GetMessageA fails only for a window handle that is not a window or a bad message pointer, and
// the loop passes neither (under Wine, too, -1 comes only for a bad window handle), so the
// failure is fed in here: it ends the loop at once as a failure, with exit code 0. The
// bound's own thread timer ends the loop too; any other timer is just a message.
TEST(MessageLoop, EndsAtTheQuitMessageAFailedCallOrTheBound)
{
    const UINT_PTR bound = 77;
    const MessageStep quitAtOnce[] = {{0, 0, 0}};
    const MessageStep quitWithCode[] = {{1, WM_NULL, 0}, {1, WM_NULL, 0}, {0, 0, 7}};
    const MessageStep failAfterOne[] = {{1, WM_NULL, 0}, {-1, 0, 0}, {0, 0, 5}};
    const MessageStep failAtOnce[] = {{-1, 0, 0}, {0, 0, 5}};
    const MessageStep boundReached[] = {{1, WM_NULL, 0}, {1, WM_TIMER, bound}, {0, 0, 5}};
    const MessageStep otherTimer[] = {{1, WM_TIMER, bound + 1}, {0, 0, 6}};
    const struct {
        const char* label;
        const MessageStep* steps;
        size_t count, callsExpected;
        int result, exitCode;
    } cases[] = {
        {"quit at once", quitAtOnce, 1, 1, kLoopEnded, 0},
        {"quit with its wParam after two messages", quitWithCode, 3, 3, kLoopEnded, 7},
        {"failure after a message", failAfterOne, 3, 2, kLoopFailed, 0},
        {"failure at once", failAtOnce, 2, 1, kLoopFailed, 0},
        {"the bound's timer", boundReached, 3, 2, kLoopBoundReached, 0},
        {"another timer", otherTimer, 2, 2, kLoopEnded, 6},
    };
    RunHooks scripted = kSystemRunHooks;
    scripted.getMessage = ScriptedGetMessage;
    for (const auto& c : cases) {
        gSteps = c.steps;
        gStepCount = c.count;
        gCalls = 0;
        int exitCode = -1;
        EXPECT_EQ(c.result, RunMessageLoop(&scripted, bound, &exitCode)) << c.label;
        EXPECT_EQ(c.exitCode, exitCode) << c.label;
        EXPECT_EQ(c.callsExpected, gCalls) << c.label << ": the loop went on past its end";
    }
}

// ---- the bound on the worker ----

volatile LONG gEndedWithWorkerRunning = 0;

void RecordEndWithWorkerRunning(UINT)
{
    InterlockedIncrement(&gEndedWithWorkerRunning);
}

// A removal that never returns would hold the run for ever, with the window (which refuses to
// close) or without it: past the worker's bound (shortened to two seconds) the run records that
// the removals did not finish, hands over to the script and ends through its
// end-with-the-worker-running door with exit code 0. The bar never got past the removing
// step. (The stuck worker is left to this test process, which ends with it.)
TEST(WorkerBound, StuckRemovalsEndTheRunAtTheBound)
{
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "with the window" : "without the window");
        // The run's log is the install directory's; a spared .log keeps the folder through the
        // clean-up, so that the record has somewhere to go.
        const InstallPaths paths = RunsPaths();
        // The last case's removal must not take the install directory during this one: it goes
        // once the script's interpreter, which holds it for the remover, has ended, a moment
        // after the script's folder.
        std::vector<std::string> lastRun = {WindowsTempPath() + "\\" + kSelfRemovalFolderPrefix + "-*"};
        if (window) lastRun.push_back(paths.installDir);
        ASSERT_GE(WaitUntilGone(lastRun, 60000), 0) << "the last run's removal never ended";
        ASSERT_TRUE(MakeDirectories(paths.installDir));
        ASSERT_TRUE(WriteWholeFile(std::string(paths.installDir) + "\\keep.log", "kept"));
        DeleteFileA(paths.logPath);
        gEndedWithWorkerRunning = 0;
        RunFault fault;
        fault.noWindow = !window;
        fault.removalsHang = true;
        RunResult run;
        run.hooks = FailingRunHooks(fault);
        run.hooks.bounds.workerMs = 2000;
        run.hooks.endWithThreadRunning = RecordEndWithWorkerRunning;

        ASSERT_NO_FATAL_FAILURE(RunToItsEnd(&run, "the run waited for the stuck worker"));
        // The script removes the install directory two seconds from now: read the log first.
        Strings records = LogRecordTexts(paths.logPath);
        UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));

        EXPECT_EQ(0, run.exitCode);
        EXPECT_EQ(1, gEndedWithWorkerRunning);
        EXPECT_EQ(1, std::count(records.begin(), records.end(), kRemovalsUnfinishedRecord))
            << ::testing::PrintToString(records);
        EXPECT_EQ(kProgressRemoving, RunProgressUi()->progress);
        EXPECT_EQ(window, RunProgressUi()->window != NULL);
        for (HANDLE thread : TakeStartedRunThreads()) CloseHandle(thread);
    }
}

// ---- every run ends at its bound ----

MACHINE_POLICY("RemainingBound", "prefix:shared");

// The rest of a bound across the tick's wrap, which comes every 49.7 days of uptime.
TEST(RemainingBound, IsTheBoundLessTheTicksSinceItsStart)
{
    const struct {
        DWORD bound, start, now, remaining;
    } cases[] = {
        {1000, 0, 0, 1000},
        {1000, 5000, 5400, 600},
        {1000, 5000, 6000, 0},
        {1000, 5000, 90000, 0},
        {1000, 0xFFFFFF00u, 0x100, 488},     // 0x200 ticks, across the wrap
        {1000, 0xFFFFFFF0u, 0x400, 0},       // 0x410 ticks, across the wrap
        {0, 7, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.remaining, RemainingBoundMs(c.bound, c.start, c.now))
            << c.bound << " from " << c.start << " at " << c.now;
}

// What the run's end door saw: how often it was taken, with which exit code, when, and the log as
// it stood then (the script removes the install directory two seconds later).
struct EndDoor {
    volatile LONG taken = 0;
    UINT exitCode = 1;
    DWORD tick = 0;
    Strings records;
    HANDLE takenEvent = NULL;
} gEndDoor;

void TakeEndDoor(UINT exitCode)
{
    if (InterlockedIncrement(&gEndDoor.taken) == 1) {
        gEndDoor.exitCode = exitCode;
        gEndDoor.tick = GetTickCount();
        gEndDoor.records = LogRecordTexts(RunsPaths().logPath);
    }
    SetEvent(gEndDoor.takenEvent);
}

// When the hanging stage began, for the bound measured from there.
volatile DWORD gStuckSince = 0;

HDEVINFO WINAPI DeviceScanStuckFromNow(const GUID*, PCSTR, HWND, DWORD)
{
    gStuckSince = GetTickCount();
    HangInsideASystemCall();
    return INVALID_HANDLE_VALUE;
}

// The in-process removals, stuck in their first Setup API call.
const DevicesAndPackagesCalls* RemovalsStuckFromNow()
{
    static DeviceSetupCalls stuckScan = kSystemDeviceSetupCalls;
    stuckScan.getClassDevs = DeviceScanStuckFromNow;
    static const DevicesAndPackagesCalls stuck = InProcessDevicesAndPackages(&stuckScan);
    return &stuck;
}

void CleanupStuckFromNow(RunJournal* journal, const InstallPaths* paths, HANDLE* checkedInstallDir)
{
    gStuckSince = GetTickCount();
    DeleteServiceLogThenHang(journal, paths, checkedInstallDir);
}

// Waits until the run has ended: its thread returned, or it took the end door, the only end of a
// run whose own thread is the stuck one. A run that does neither ends this process with the
// failure said, as RunToItsEnd does.
void RunUntilItEnds(RunResult* run, bool* returned)
{
    HANDLE runner = CreateThread(NULL, 0, RunOnItsOwnThread, run, 0, NULL);
    ASSERT_TRUE(runner != NULL);
    HANDLE ends[] = {runner, gEndDoor.takenEvent};
    if (WaitForMultipleObjects(2, ends, FALSE, 150000) == WAIT_TIMEOUT) {
        ADD_FAILURE() << "the run never ended (progress " << CurrentProgress(RunProgressUi()) << ")";
        fflush(stdout);
        ExitProcess(1);
    }
    // Past the end door the run's thread returns at once, unless it is the stuck one.
    *returned = WaitForSingleObject(runner, 5000) == WAIT_OBJECT_0;
    CloseHandle(runner);
}

struct BoundCase {
    const char* name;
    RunFault fault;
    DWORD cleanupBoundMs, workerBoundMs;  // 0: the product's own
    bool runReturns;                      // false: its own thread is stuck, the end door ended it
    LONG endDoorTaken;
    Strings boundRecords;  // the run's records of its bounds and of its loop, in order
    LONG progress;         // where the worker got to
};

class RunBounds : public ::testing::TestWithParam<BoundCase> {};

// A clean-up stage or removals that never return, with or without the threads they would run
// on, and a message loop that fails with or without stuck removals: each run ends at its bound
// (measured from when its stage got stuck) with its records, exit code 0 and the hand-off (the
// script removes the install directory), through the end door wherever a thread is left stuck;
// the worker still runs after a stuck clean-up, and gets its bound after a failed loop.
TEST_P(RunBounds, EndAtTheBoundWithTheirRecords)
{
    const BoundCase& c = GetParam();
    // The run's log is the install directory's; a spared .log keeps the folder through the
    // clean-up, so that the records have somewhere to go.
    const InstallPaths paths = RunsPaths();
    const std::string installDir = paths.installDir;
    ASSERT_TRUE(MakeDirectories(paths.installDir));
    ASSERT_TRUE(WriteWholeFile(installDir + "\\keep.log", "kept"));
    DeleteFileA(paths.logPath);
    RunResult run;
    run.hooks = FailingRunHooks(c.fault);
    if (c.cleanupBoundMs) run.hooks.bounds.fileCleanupMs = c.cleanupBoundMs;
    if (c.workerBoundMs) run.hooks.bounds.workerMs = c.workerBoundMs;
    if (c.fault.removalsHang) {
        run.hooks.devicesAndPackages = RemovalsStuckFromNow();
        run.hooks.systemKind = InProcessSystemKind;
    }
    if (c.fault.cleanupHangs) run.hooks.cleanUpFiles = CleanupStuckFromNow;
    run.hooks.endWithThreadRunning = TakeEndDoor;
    gEndDoor.takenEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    ASSERT_TRUE(gEndDoor.takenEvent != NULL);

    bool returned = false;
    ASSERT_NO_FATAL_FAILURE(RunUntilItEnds(&run, &returned));
    Strings records = gEndDoor.taken ? gEndDoor.records : LogRecordTexts(paths.logPath);
    const DWORD endTick = gEndDoor.taken ? gEndDoor.tick : run.returnedTick;
    for (HANDLE thread : TakeStartedRunThreads()) CloseHandle(thread);

    EXPECT_EQ(c.runReturns, returned);
    if (returned) {
        EXPECT_EQ(0, run.exitCode);
    }
    EXPECT_EQ(c.endDoorTaken, gEndDoor.taken);
    if (gEndDoor.taken) {
        EXPECT_EQ(0u, gEndDoor.exitCode);
    }
    Strings boundRecords;
    for (const std::string& text : records)
        if (text == kCleanupUnfinishedRecord || text == kRemovalsUnfinishedRecord ||
            text == kMessageLoopFailedRecord)
            boundRecords.push_back(text);
    EXPECT_EQ(c.boundRecords, boundRecords) << ::testing::PrintToString(records);
    EXPECT_EQ(c.progress, CurrentProgress(RunProgressUi()));
    if (c.fault.cleanupHangs || c.fault.removalsHang) {
        // The bound starts a little before the stage gets stuck (a thread's start, the notice).
        const DWORD bound = c.fault.cleanupHangs ? run.hooks.bounds.fileCleanupMs : run.hooks.bounds.workerMs;
        ASSERT_NE(0u, gStuckSince) << "the stage never got stuck";
        EXPECT_GE(endTick - gStuckSince, bound - 1000) << "ended before the bound";
    }
    EXPECT_GE(WaitUntilGone({installDir}, 60000), 0) << "no script removed the install directory";
}

// Each case is registered as a CTest entry of its own, on a machine of its own: a run whose own
// thread stays stuck keeps its window, and its class, to the end of the process.
// RunFault: noWindow, noWorkerThread, noAnimatorThread, removalsHang, cleanupHangs, getMessageFails
const BoundCase kBoundCases[] = {
    {"CleanupHangs", {false, false, false, false, true, false}, 3000, 0, true, 1,
     {kCleanupUnfinishedRecord}, kProgressFinished},
    {"CleanupHangsWithoutThreads", {false, true, true, false, true, false}, 3000, 0, false, 1,
     {kCleanupUnfinishedRecord, kRemovalsUnfinishedRecord}, kProgressNotStarted},
    {"RemovalsHangWithoutAWorkerThread", {false, true, false, true, false, false}, 0, 4000, false, 1,
     {kRemovalsUnfinishedRecord}, kProgressRemoving},
    {"RemovalsHangWithoutThreads", {false, true, true, true, false, false}, 0, 4000, false, 1,
     {kRemovalsUnfinishedRecord}, kProgressRemoving},
    {"GetMessageFails", {false, false, false, false, false, true}, 0, 0, true, 0,
     {kMessageLoopFailedRecord}, kProgressFinished},
    {"GetMessageFailsWhileRemovalsHang", {false, false, false, true, false, true}, 0, 4000, true, 1,
     {kMessageLoopFailedRecord, kRemovalsUnfinishedRecord}, kProgressRemoving},
};

INSTANTIATE_TEST_SUITE_P(Bounds, RunBounds, ::testing::ValuesIn(kBoundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// ---- locks a user holds ----

MACHINE_POLICY("OplockedRun", "prefix:own");

// A user holds batch oplocks it never acknowledges on the install log and on a file of the
// install tree (oplock_model plays Windows' answer: Wine has none). Every record's open, on the
// main thread, the clean-up's and the worker's, and the walk's open of that file complete at once
// and are refused: no stage waits, the run ends as usual with exit code 0, the refused records
// are counted and kept for its end, and the install directory still goes afterwards.
TEST(OplockedRun, NoStageWaitsAndTheRefusedRecordsAreCounted)
{
    const InstallPaths paths = RunsPaths();
    const std::string installDir = paths.installDir;
    ASSERT_TRUE(MakeDirectories(installDir));
    // A spared .log keeps the folder through the clean-up, so that records would land there.
    ASSERT_TRUE(WriteWholeFile(installDir + "\\keep.log", "kept"));
    ASSERT_TRUE(WriteWholeFile(installDir + "\\held.bin", "held"));
    // The log is there already, as the installer left it: every record's open meets the oplock.
    ASSERT_TRUE(WriteWholeFile(paths.logPath, "installed\r\n"));
    ASSERT_TRUE(HoldOplocks({L"install_log.txt", L"held.bin"}, 600000)) << "no import of NtCreateFile to model";

    RunResult run;
    run.hooks = FailingRunHooks(RunFault());
    run.hooks.runOutcome = &kKeptOutcomeReportCalls;
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(&run, "the run waited for an oplock's break"));
    const LONG oplocked = OplockedOpens(), waited = WaitedOpens();
    ReleaseOplocks();
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));
    for (HANDLE thread : TakeStartedRunThreads()) CloseHandle(thread);

    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(kProgressFinished, CurrentProgress(RunProgressUi()));
    EXPECT_EQ(0, waited) << "an open waited for the oplock's break";
    EXPECT_GE(oplocked, 2) << "the model never met the log's or the entry's open";
    // The run's end says how many records the log refused: the event's second string.
    const Strings reported = ReportedOutcomeStrings();
    long refused = 0;
    ASSERT_GE(reported.size(), 2u) << "the run reported no outcome";
    ASSERT_EQ(1, sscanf(reported[1].c_str(), kRunOutcomeRefusedFormat, &refused)) << reported[1];
    EXPECT_GT(refused, 0) << "no record was refused and kept";
    std::string log;
    EXPECT_TRUE(ReadWholeFile(paths.logPath, &log) && log == "installed\r\n")
        << "a record landed under the oplock: " << log;
    EXPECT_GE(WaitUntilGone({installDir}, 60000), 0) << "no script removed the install directory";
}

}  // namespace

namespace {

MACHINE_POLICY("DllSearch", "prefix:own");

// The run limits every later DLL load by name to the system directory: afterwards a DLL that
// lies only in the current folder (as a user may leave one in the folder the uninstaller is
// started from) does not load, and none of its code runs.
TEST(DllSearch, AfterTheRunABareNameDoesNotLoadFromTheCurrentFolder)
{
    const std::string folder = "C:\\tests\\current folder";
    ASSERT_TRUE(MakeDirectories(folder));
    ASSERT_TRUE(CopyFileA(FixturePath("planted\\comctl32.dll").c_str(), (folder + "\\tarveq_probe.dll").c_str(), FALSE));
    DeleteFileA(kPlantedMarker);
    RunResult run;
    run.hooks = FailingRunHooks(RunFault());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(&run, "the run hung"));
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));
    for (HANDLE thread : TakeStartedRunThreads()) CloseHandle(thread);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

    HMODULE loaded = LoadLibraryA("tarveq_probe.dll");
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(NULL, loaded) << "a DLL named bare loaded from the current folder";
    if (loaded) FreeLibrary(loaded);
    EXPECT_FALSE(FileExists(kPlantedMarker)) << "the planted DLL's code ran";
}

}  // namespace
