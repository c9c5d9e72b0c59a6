// Service shutdown on the test machine: the real fixture services under Wine's service manager,
// the stand-in taskkill in the system directory, and (for the order checks) a recording copy in
// place of sc. Every call of a stand-in is recorded in C:\tests\tool_calls.txt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/install_paths.h"
#include "core/system_kind.h"
#include "core/run_sequence.h"
#include "core/service_shutdown.h"
#include "core/time_limits.h"
#include "install_tree.h"
#include "install_log.h"
#include "processes.h"
#include "services.h"
#include "test_support.h"
#include "tool_calls.h"
#include "machine_policy.h"

namespace {

using Strings = std::vector<std::string>;

// The command line as it must reach its tool (held to its published text in
// test_published_texts.cpp).
const char* ExpectedCommandLine(int command)
{
    return kShutdownCommands[command].commandLine;
}

// The recorded calls, each checked to have run alone and to have ended, except the call with
// the command line stopped, which must never end (it was stopped at its bound): the calls
// after it run beside it.
std::vector<RecordedToolCall> ReadToolCalls(const std::string& stopped = "")
{
    std::vector<RecordedToolCall> calls = RecordedToolCalls();
    bool stoppedRuns = false;
    for (const RecordedToolCall& call : calls) {
        EXPECT_EQ(stoppedRuns ? 1 : 0, call.othersRunningAtBegin)
            << "a call began before the previous one ended: " << call.commandLine;
        bool isStopped = !stopped.empty() && call.commandLine == stopped;
        EXPECT_EQ(!isStopped, call.ended) << (isStopped ? "the stopped call ended: " : "a call never ended: ")
                                          << call.commandLine;
        stoppedRuns = stoppedRuns || isStopped;
    }
    return calls;
}

std::string SystemDirectory()
{
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof system);
    return system;
}

// Wine prefers its builtin sc to a file called sc.exe: have it load the file.
void LoadScAsNative()
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0,
                                             NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExA(key, "sc.exe", 0, REG_SZ, (const BYTE*)"native", 7);
    RegCloseKey(key);
}

// sc replaced by a recording copy of the stand-in (the service manager is not needed here).
void RecordScCalls()
{
    std::string sc = SystemFilePath("sc.exe");
    ASSERT_TRUE(MoveFileA(sc.c_str(), SystemFilePath("sc_wine.exe").c_str()));
    ASSERT_TRUE(CopyFileA(FixturePath("taskkill.exe").c_str(), sc.c_str(), FALSE));
    LoadScAsNative();
}

}  // namespace

// The real preparation against the real fixture services: afterwards the service manager no
// longer knows them, none of their processes runs, and their images in the install directory
// could be deleted.
TEST(PackageServices, PreparationKillsStopsAndDeletesTheServices)
{
    InstallPaths paths;
    FillInstallPaths(&paths, Is64BitSystem());
    std::string installDir = paths.installDir;
    ASSERT_TRUE(MakeInstallTree(installDir, kTypicalInstallEntries));
    std::string problem;
    ASSERT_TRUE(InstallPackageServices(FixturePath("package_service.exe"), installDir, &problem)) << problem;
    ASSERT_TRUE(StartPackageServices(&problem)) << problem;
    ASSERT_TRUE(WriteWholeFile(paths.serviceLogPath, "service log\r\n"));
    DeleteFileA(kToolCallsPath);

    EXPECT_EQ(0, PrepareUninstall(&kSystemRunHooks));

    for (const char* name : kPackageServiceNames) {
        EXPECT_EQ(0, CountProcessesByImageName(PackageServiceImageName(name))) << name;
        EXPECT_FALSE(ServiceExists(name)) << name;
    }
    std::vector<RecordedToolCall> calls = ReadToolCalls();
    ASSERT_EQ(3u, calls.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ExpectedCommandLine(3 * i), calls[i].commandLine);
    EXPECT_FALSE(FileExists(paths.serviceLogPath));
    // Only the .log files are left. The log went with the other files, after the service-log
    // record; whether the record of "logs" went with it depends on the order the system lists
    // the entries in; the last record made it again.
    EXPECT_EQ((Strings{"Pellorin.log", kInstallLogFileName, "logs\\", "logs\\Tarveqmodsvc.log",
                       "logs\\Tarveqportsvc.log"}),
              ListInstallTree(installDir));
    Strings records = LogRecordTexts(paths.logPath);
    std::string rootRecord = Formatted(kDirectoryRemovalRecord, installDir.c_str(), (int)ERROR_DIR_NOT_EMPTY);
    std::string logsRecord =
        Formatted(kDirectoryRemovalRecord, (installDir + "\\logs").c_str(), (int)ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(records == Strings{rootRecord} || records == (Strings{logsRecord, rootRecord}))
        << ::testing::PrintToString(records);
}

// The nine commands with sc changed under them, one machine per row (sc is moved or replaced
// for good). Every recorded call is checked to have run alone and to have ended, but for the
// one stopped at its bound; each call begins after the one before it has ended, or, after the
// stopped call, once that one has begun. The caller stands in a folder of the user's (as an
// uninstaller started from a Downloads folder does), and every tool starts in the system
// directory all the same: its own DLL search and any relative name it opens never look there.
namespace {

enum class ScOnTheMachine {
    kRecorded,  // replaced by a recording copy of the stand-in (the service manager is not needed)
    kMissing,   // moved away, with a recording sc.exe in the current directory that must not run
};

struct ShutdownRow {
    const char* name;
    ScOnTheMachine sc;
    const char* delayMs;   // UNINSTALL_STANDIN_DELAY_MS: how long each call stays open
    int hangingCommand;    // the command whose tool does its work and never ends, or -1
    DWORD toolBoundMs;     // each command's bound for the row, 0 for the product's own
    Strings records;       // what the run logs
    std::vector<int> calls;  // the commands whose tools were called, in order
};

// Bounded waits leave room for a healthy 32-bit tool, which starts through qemu.
const DWORD kShortToolBoundMs = 20000;

void PrintTo(const ShutdownRow& row, std::ostream* out)
{
    *out << row.name;
}

const ShutdownRow kShutdownRows[] = {
    // All nine command lines arrive exactly as stored, in order, each one ended before the next
    // began (each call is held open 50 ms), and nothing is logged.
    {"RunOneAfterTheOther", ScOnTheMachine::kRecorded, "50", -1, 0, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    // Without sc in the system directory each sc command gives its one record and the run goes
    // on; an sc.exe in the current directory is never used in its place.
    {"MissingToolGivesOneRecordEach", ScOnTheMachine::kMissing, nullptr, -1, 0,
     Strings(6, kToolNotStartedRecord), {0, 3, 6}},
    // The fourth command's tool does its work and then never ends: with the bound shortened it
    // is stopped, one record names its command line, and the five after it still run in order,
    // each to its end.
    {"CommandThatNeverEndsIsStopped", ScOnTheMachine::kRecorded, nullptr, 3, kShortToolBoundMs,
     {Formatted(kCommandStoppedRecord, ExpectedCommandLine(3))}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
};

}  // namespace

// Each shutdown-command row changes the machine's tools: a prefix of its own for each.
MACHINE_POLICY("Sc/ShutdownCommands", "prefix:own");
// Twenty seconds waiting for the command that never ends to reach its bound; the others end in
// about one each, far inside it.
MACHINE_POLICY("Sc/ShutdownCommands.RunAsRecorded/CommandThatNeverEndsIsStopped", "load:waiting");

class ShutdownCommands : public ::testing::TestWithParam<ShutdownRow> {};

TEST_P(ShutdownCommands, RunAsRecorded)
{
    const ShutdownRow& row = GetParam();
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "shutdown_commands");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    if (row.sc == ScOnTheMachine::kRecorded) {
        ASSERT_NO_FATAL_FAILURE(RecordScCalls());
        const std::string userFolder = "C:\\tests\\user downloads";
        ASSERT_TRUE(MakeDirectories(userFolder));
        ASSERT_TRUE(SetCurrentDirectoryA(userFolder.c_str()));
    } else {
        ASSERT_TRUE(MoveFileA(SystemFilePath("sc.exe").c_str(), SystemFilePath("sc_moved.exe").c_str()));
        std::string decoyDir = "C:\\tests\\decoy";
        ASSERT_TRUE(MakeDirectories(decoyDir));
        ASSERT_TRUE(CopyFileA(FixturePath("taskkill.exe").c_str(), (decoyDir + "\\sc.exe").c_str(), FALSE));
        LoadScAsNative();
        ASSERT_TRUE(SetCurrentDirectoryA(decoyDir.c_str()));
    }
    const std::string stopped = row.hangingCommand >= 0 ? ExpectedCommandLine(row.hangingCommand) : "";
    SetEnvironmentVariableA("UNINSTALL_STANDIN_DELAY_MS", row.delayMs);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", stopped.empty() ? NULL : stopped.c_str());
    DeleteFileA(kToolCallsPath);

    StopPackageServices(&journal, row.toolBoundMs ? row.toolBoundMs : kProductWaitBounds.toolRunMs);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_DELAY_MS", NULL);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", NULL);
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(row.records, LogRecordTexts(log));
    if (row.records.empty()) {
        EXPECT_FALSE(FileExists(log));
    }
    std::vector<RecordedToolCall> calls = ReadToolCalls(stopped);
    ASSERT_EQ(row.calls.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        int command = row.calls[i];
        EXPECT_EQ(ExpectedCommandLine(command), calls[i].commandLine) << i;
        EXPECT_EQ(kShutdownCommands[command].toolFileName, calls[i].tool) << i;
        EXPECT_EQ(SystemDirectory(), calls[i].currentDirectory) << i << ": not started in the system directory";
        if (i == 0) continue;
        const RecordedToolCall& before = calls[i - 1];
        EXPECT_GT(calls[i].beganTick, before.ended ? before.endedTick : before.beganTick) << i;
    }
    EXPECT_EQ(0, CountProcessesByImageName("taskkill.exe")) << "a tool still runs";
}

INSTANTIATE_TEST_SUITE_P(Sc, ShutdownCommands, ::testing::ValuesIn(kShutdownRows),
                         [](const ::testing::TestParamInfo<ShutdownRow>& info) {
                             return std::string(info.param.name);
                         });

// Most of the suite's time is the wait for the hanging tool's bound; the slow tool that must end
// within the bound ends forty times inside it.
MACHINE_POLICY("RunHiddenCommand", "load:waiting");

TEST(RunHiddenCommand, ToolThatCannotStartIsReportedAsNotStarted)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "hidden_missing");
    const DWORD bound = kProductWaitBounds.toolRunMs;
    EXPECT_EQ(kToolNotStarted, RunHiddenCommand(&journal, "no_such_tool.exe", "no_such_tool /x", bound, NULL));
    EXPECT_EQ(kToolNotStarted, RunHiddenCommand(&journal, std::string(300, 'x').c_str(), "x", bound, NULL));
    EXPECT_EQ(Strings(2, kToolNotStartedRecord), LogRecordTexts(log));
    DeleteFileA(kToolCallsPath);
    EXPECT_EQ(kToolRan, RunHiddenCommand(&journal, "taskkill.exe", "TASKKILL /F /IM nothing_here.exe /T", bound, NULL));
    std::vector<RecordedToolCall> calls = ReadToolCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("TASKKILL /F /IM nothing_here.exe /T", calls[0].commandLine);
    EXPECT_EQ(2u, LogRecordTexts(log).size());
}

TEST(RunHiddenCommand, StopsOnlyWhatOutlivesItsBound)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "hidden_bound");
    const char* hanging = "TASKKILL /F /IM never_here.exe /T";
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", hanging);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_DELAY_MS", "500");

    EXPECT_EQ(kToolRan,
              RunHiddenCommand(&journal, "taskkill.exe", "TASKKILL /F /IM slow_but_ends.exe /T", kShortToolBoundMs, NULL))
        << "a tool that ends within its bound is not stopped";
    EXPECT_EQ(kToolStopped, RunHiddenCommand(&journal, "taskkill.exe", hanging, kShortToolBoundMs, NULL));
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", NULL);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_DELAY_MS", NULL);

    EXPECT_EQ(Strings{Formatted(kCommandStoppedRecord, hanging)}, LogRecordTexts(log));
    EXPECT_EQ(0, CountProcessesByImageName("taskkill.exe"));
}
