// The real run sequence with one seam changed (seam_runner, installed in place of the
// uninstaller): the window or a thread made to fail, the bound of each shutdown command
// shortened under a tool that never ends, the removals or the file clean-up hanging under a
// shortened bound, every predictable folder name taken, or a removal taking later nodes of the
// scan with it. The run exits 0 and never hangs, and the machine is uninstalled as far as the
// fault lets it be.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/run_sequence.h"
#include "core/service_shutdown.h"
#include "devices.h"
#include "installed_machine.h"
#include "machine_checks.h"
#include "published_texts.h"
#include "processes.h"
#include "machine_policy.h"
#include "run_records.h"
#include "scenario.h"
#include "services.h"
#include "test_support.h"
#include "tool_calls.h"
#include "ui/progress_window.h"
#include "window_checks.h"

namespace {

MachineOptions SeamRunnerOptions()
{
    MachineOptions options = InstalledOptions();
    options.uninstallerSource = FixturePath("seam_runner.exe");
    return options;
}

bool SeamRunnerIs32Bit(const std::string& exe)
{
    DWORD type = 0;
    return GetBinaryTypeA(exe.c_str(), &type) && type == SCS_32BIT_BINARY;
}

}  // namespace

class SeamFaults : public ::testing::TestWithParam<const char*> {};

// Each scenario changes its machine for good: a prefix of its own for each.
MACHINE_POLICY("Run/SeamFaults", "prefix:own");
MACHINE_POLICY("Seam/NamesSquatted", "prefix:own");
MACHINE_POLICY("Faults", "prefix:own");
// Twenty seconds waiting for the hanging taskkill's bound; every other tool ends far inside it.
// The scenarios with five-second bounds on the run's phases keep their processor: the tools
// that run inside those phases must end within them.
MACHINE_POLICY("Faults.ToolThatNeverEnds", "load:waiting");

TEST_P(SeamFaults, MachineIsStillUninstalled)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    UninstallRun run = RunInstalled(GetParam(), kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {});
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());
    ExpectMachineUninstalled(run);
}

INSTANTIATE_TEST_SUITE_P(Run, SeamFaults,
                         ::testing::Values("--no-window", "--no-worker-thread", "--no-threads"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '-') name += *c;
                             return name;
                         });

// The second taskkill kills its service's processes and then hangs. With the bound of each
// command shortened to twenty seconds (a healthy 32-bit tool can take a few through qemu on a
// loaded machine), the run completes and exits 0, one record names the
// stopped command line, the other eight commands still run in order (the three services are
// gone, so every sc command did its work), and the run is otherwise the usual one. The log is
// held open with sharing so that preparation's records survive.
TEST(Faults, ToolThatNeverEnds)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    const char* hanging = published::kShutdownCommands[3].commandLine;
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", hanging);
    DeleteFileA(kToolCallsPath);
    std::string bytes;
    UninstallRun run = RunWithTheLogHeld(FILE_SHARE_READ | FILE_SHARE_WRITE, "--tool-bound-ms 20000", &bytes);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", NULL);
    ExpectCleanExit(run);

    std::vector<LogRecord> records = Records(bytes);
    SCOPED_TRACE("install log:\n" + Texts(records));
    std::vector<LogRecord> added = RecordsAfterTheOldLog(records);
    ASSERT_GT(added.size(), 2u);
    EXPECT_EQ(Formatted(kCommandStoppedRecord, hanging), added[0].text);
    EXPECT_EQ(Formatted(kFileDeletedRecord, kServiceLogPath), added[1].text);
    ExpectRunRecords(run, std::vector<LogRecord>(added.begin() + 2, added.end()), {});

    std::vector<RecordedToolCall> calls = RecordedToolCalls();
    ASSERT_EQ(3u, calls.size());
    const char* expected[] = {published::kShutdownCommands[0].commandLine, hanging,
                              published::kShutdownCommands[6].commandLine};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i], calls[i].commandLine) << i;
        EXPECT_EQ(i != 1, calls[i].ended) << i;
    }
    EXPECT_EQ(0, CountProcessesByImageName("taskkill.exe")) << "the stopped tool still runs";
    ExpectMachineUninstalled(run);
}

// What a run whose removals hung leaves: the preparation done (the walk's two folders, then the
// record that the removals did not finish), the script still removes the install directory, but
// the devices, packages and registry entries, which the hung phases never reached, are all still
// there.
static void ExpectRemovalsLeftUndone(const UninstallRun& run, const std::vector<LogRecord>& records)
{
    std::vector<std::string> texts;
    for (const LogRecord& record : records) texts.push_back(record.text);
    EXPECT_EQ((std::vector<std::string>{
                  Formatted(kDirectoryRemovalRecord, InInstallDir("logs").c_str(), (int)ERROR_DIR_NOT_EMPTY),
                  Formatted(kDirectoryRemovalRecord, Places().installDir.c_str(), (int)ERROR_DIR_NOT_EMPTY),
                  kRemovalsUnfinishedRecord}),
              texts);
    ExpectRecordTimes(run, records);

    ExpectSelfRemoval(run);
    MachineState after = ReadMachineState();
    EXPECT_EQ(0, after.services.registered);
    EXPECT_FALSE(after.services.logExists);
    EXPECT_EQ(4, after.deviceNodes.adapters);
    EXPECT_EQ(3, after.driverStore.packageInfs);
    EXPECT_TRUE(after.registry.policyValue);
    EXPECT_TRUE(after.registry.uninstallEntry);
}

// The in-process removals hang for good (as a Setup API call stuck in a driver would), and
// close requests arrive while they do: with the worker's bound shortened to five seconds the run
// ends there, exit code 0, with one record saying the removals did not finish. The window took
// no close request, stood at the removing step and went at the end.
TEST(Faults, RemovalsThatNeverEnd)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {"--close"}));
    UninstallRun run = RunInstalled("--removals-hang --worker-bound-ms 5000", kSystemDir);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = FinishWatch(watch);
    EXPECT_GE(run.wallMs, 5000) << "ended before the bound";

    std::vector<LogRecord> records = Records(run.log);
    SCOPED_TRACE("install log:\n" + Texts(records));
    ExpectRemovalsLeftUndone(run, records);

    const WatchEvent* close = FindEvent(events, "close-posted");
    ASSERT_TRUE(close);
    EXPECT_EQ(0u, close->rest.find("1 1 ")) << "a close request could not be posted";
    std::vector<int> percents = LabelPercents(events);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(kProgressRemoving, *std::max_element(percents.begin(), percents.end()));
    EXPECT_TRUE(FindEvent(events, "gone")) << "the window never went";
}

// The same removals with no worker thread to run them: they run on the main thread, and the bound
// (a timer-queue timer's, whose thread the system makes) ends the run there all the same, exit
// code 0, with the same record, the same hand-off and the same machine left.
TEST(Faults, RemovalsThatNeverEndWithoutAWorkerThread)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    UninstallRun run = RunInstalled("--no-worker-thread --removals-hang --worker-bound-ms 5000", kSystemDir);
    ExpectCleanExit(run);
    EXPECT_GE(run.wallMs, 5000) << "ended before the bound";
    std::vector<LogRecord> records = Records(run.log);
    SCOPED_TRACE("install log:\n" + Texts(records));
    ExpectRemovalsLeftUndone(run, records);
}

// The file clean-up deletes the service log and then never returns from a delete in the install
// tree (as a delete held by a lock that is never released would; Wine keeps no oplocks, hence
// the seam). With its bound shortened to five seconds the run records that and goes on: the
// window is shown and its bar runs through, the worker's removals run, the script removes the
// install directory, exit code 0. The tree was never walked, so the installer's log leads.
TEST(Faults, CleanupThatNeverEnds)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {}));
    UninstallRun run = RunInstalled("--cleanup-hangs --cleanup-bound-ms 5000", kSystemDir);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = FinishWatch(watch);
    EXPECT_GE(run.wallMs, 5000) << "ended before the bound";

    std::vector<LogRecord> records = Records(run.log);
    SCOPED_TRACE("install log:\n" + Texts(records));
    std::vector<LogRecord> added = RecordsAfterTheOldLog(records);
    std::vector<std::string> texts, expected = {Formatted(kFileDeletedRecord, kServiceLogPath),
                                                kCleanupUnfinishedRecord};
    for (const LogRecord& record : added) texts.push_back(record.text);
    for (const std::string& removal : RemovalRecords()) expected.push_back(removal);
    EXPECT_EQ(expected, texts);
    ExpectRecordTimes(run, added);
    ExpectBarRanThrough(events);
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());
    ExpectMachineUninstalled(run);
}

// A program of the same user that has made every folder name it could predict (from the
// uninstaller's process id and the shared tick) in the Windows Temp folder first, through the
// run's folder seam: neither the helper's folder nor the script's is stopped, so the helper does
// the removals (no record of a failed helper, no fallback) and the script removes the install
// directory. The seam runner as the x86_64 build (no helper), and as the 32-bit build on this
// 64-bit machine, the WOW64 process the shipped uninstaller is, carrying its helper.
class NamesSquatted : public ::testing::TestWithParam<const char*> {};

TEST_P(NamesSquatted, StopNeitherTheHelperNorTheScript)
{
    MachineOptions options = InstalledOptions();
    options.uninstallerSource = std::string(GetParam()) == "wow64" ? I686FixturePath("seam_runner.exe")
                                                                     : FixturePath("seam_runner.exe");
    const bool helperExpected = Places().windows64 && SeamRunnerIs32Bit(options.uninstallerSource);
    ASSERT_EQ(std::string(GetParam()) == "wow64", helperExpected) << options.uninstallerSource;
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {"--watch-helper"}));

    UninstallRun run = RunInstalled("--names-squatted", kSystemDir);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = FinishWatch(watch);
    ExpectRunRecords(run, Records(run.log), {});
    if (helperExpected) ExpectNativeHelperSeen(events, kHelperProcessMustBeSeen);
    else ExpectNoNativeHelperRan(events);
    ExpectMachineUninstalled(run);
}

INSTANTIATE_TEST_SUITE_P(Seam, NamesSquatted, ::testing::Values("x86_64", "wow64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Removing adapter A's parent node takes its three interface nodes with it, as Windows removes a
// composite device's interfaces with their parent (through the device calls' seam: Wine removes
// only the node it is given, and goes on answering for the others). The scan passes the vanished
// interfaces over and goes on to adapter B: every adapter node goes, the two matching interfaces
// go without a removal record of their own, interface 01 goes with them, and the run is
// otherwise the usual one.
TEST(Faults, NodesThatVanishDuringTheScan)
{
    std::vector<std::string> interfaces, adapterInterfaces;
    int otherInterfaces = 0;
    for (const PlantedDevice& device : PlantedDevices()) {
        if (!strstr(device.instanceId, "&MI_")) continue;
        interfaces.push_back(device.instanceId);
        if (device.mustGo) adapterInterfaces.push_back(device.instanceId);
        else ++otherInterfaces;
    }
    ASSERT_FALSE(adapterInterfaces.empty()) << "the installed machine has no composite adapter";
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));

    UninstallRun run = RunInstalled("--nodes-vanish", kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {}, kDeviceRemovedRecord, adapterInterfaces);
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());

    ExpectSelfRemoval(run);
    MachineState after = ReadMachineState();
    for (const std::string& node : interfaces) EXPECT_FALSE(DeviceNodeExists(node)) << node << " stayed";
    // Interface 01 is no node of ours to remove; it went with its parent, as on Windows.
    after.deviceNodes.keptPlanted += otherInterfaces;
    ExpectPackageGone(after);
}

// ---- the run's outcome, as its event says it ----

namespace {

const char kOutcomePath[] = "C:\\tests\\outcome_event.txt";

struct OutcomeEvent {
    bool read = false;
    unsigned type = 0;
    unsigned long id = 0;
    std::vector<std::string> strings;
    // The summary's counts, in its format's order; all -1 when it does not read as that format.
    long services[2] = {-1, -1}, files[2] = {-1, -1}, nodes[2] = {-1, -1}, packages[2] = {-1, -1}, registry = -1;
    std::string Described() const
    {
        std::string text = Formatted("type %u, id %lu:\n", type, id);
        for (const std::string& line : strings) text += "  " + line + "\n";
        return text;
    }
};

// What the seam runner wrote of the event it handed to the event log (--outcome-to).
OutcomeEvent ReadOutcomeEvent()
{
    OutcomeEvent event;
    std::string text;
    if (!ReadWholeFile(kOutcomePath, &text)) return event;
    size_t start = 0;
    std::vector<std::string> lines;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (lines.empty() || sscanf(lines[0].c_str(), "%u %lu", &event.type, &event.id) != 2) return event;
    event.strings.assign(lines.begin() + 1, lines.end());
    event.read = true;
    if (!event.strings.empty() &&
        sscanf(event.strings[0].c_str(), published::kRunOutcomeSummaryFormat, &event.services[0], &event.services[1],
               &event.files[0], &event.files[1], &event.nodes[0], &event.nodes[1], &event.packages[0],
               &event.packages[1], &event.registry) != 9)
        event.registry = -1;
    return event;
}

long CountRecords(const std::vector<LogRecord>& records, const std::string& head)
{
    return (long)std::count_if(records.begin(), records.end(),
                               [&](const LogRecord& record) { return record.text.compare(0, head.size(), head) == 0; });
}

// A run that ended as usual and reported its event.
void ExpectEventReported(const UninstallRun& run, OutcomeEvent* event)
{
    ExpectCleanExit(run);
    *event = ReadOutcomeEvent();
    ASSERT_TRUE(event->read) << "no event was reported";
}

std::string OutcomeArgument()
{
    DeleteFileA(kOutcomePath);
    return std::string("--outcome-to ") + kOutcomePath;
}

}  // namespace

class OutcomeEvents : public ::testing::TestWithParam<const char*> {};
MACHINE_POLICY("Outcome/OutcomeEvents", "prefix:own");

// The installed machine's run, as the x86_64 build (removals in-process) and as the 32-bit build
// on this 64-bit machine (removals in the native helper, whose part crosses in its outcome
// file): one information event whose summary says what the machine lost, the three services
// stopped and deleted, every adapter node and package the log says went, both registry
// entries, nothing refused and no restart.
TEST_P(OutcomeEvents, InstalledMachineReportsWhatWentAndNothingLeft)
{
    MachineOptions options = InstalledOptions();
    options.uninstallerSource = std::string(GetParam()) == "wow64" ? I686FixturePath("seam_runner.exe")
                                                                     : FixturePath("seam_runner.exe");
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));

    UninstallRun run = RunInstalled(OutcomeArgument(), kSystemDir);
    OutcomeEvent event;
    ASSERT_NO_FATAL_FAILURE(ExpectEventReported(run, &event));
    SCOPED_TRACE(event.Described());
    std::vector<LogRecord> records = Records(run.log);
    const long nodes = CountRecords(records, published::kDeviceRemovedRecord);
    const long packages = CountRecords(records, "Uninstall ");
    ASSERT_GT(nodes, 0) << "the run removed no node";

    EXPECT_EQ((unsigned)EVENTLOG_INFORMATION_TYPE, event.type);
    EXPECT_EQ(published::kRunOutcomeCleanEventId, event.id);
    EXPECT_EQ(3, event.services[0]);
    EXPECT_EQ(3, event.services[1]);
    EXPECT_GT(event.files[0], 0);
    EXPECT_EQ(nodes, event.nodes[0]);
    EXPECT_EQ(0, event.nodes[1]);
    EXPECT_EQ(3, packages);
    EXPECT_EQ(packages, event.packages[0]);
    EXPECT_EQ(0, event.packages[1]);
    EXPECT_EQ(2, event.registry);
    EXPECT_EQ((std::vector<std::string>{event.strings[0], Formatted(published::kRunOutcomeRefusedFormat, 0l),
                                        published::kRunOutcomeNoRestartText}),
              event.strings);
    ExpectMachineUninstalled(run);
}

INSTANTIATE_TEST_SUITE_P(Outcome, OutcomeEvents, ::testing::Values("x86_64", "wow64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

MACHINE_POLICY("Outcome.RemovalsPastTheirBoundAreAWarning", "prefix:own");

// Removals that never end: a warning whose failure record is the bound's, with no node or
// package removed.
TEST(Outcome, RemovalsPastTheirBoundAreAWarning)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    UninstallRun run = RunInstalled("--removals-hang --worker-bound-ms 5000 " + OutcomeArgument(), kSystemDir);
    OutcomeEvent event;
    ASSERT_NO_FATAL_FAILURE(ExpectEventReported(run, &event));
    SCOPED_TRACE(event.Described());

    EXPECT_EQ((unsigned)EVENTLOG_WARNING_TYPE, event.type);
    EXPECT_EQ(published::kRunOutcomeWarningEventId, event.id);
    EXPECT_EQ(0, event.nodes[0]);
    EXPECT_EQ(0, event.packages[0]);
    EXPECT_EQ(3, event.services[1]);
    ASSERT_GE(event.strings.size(), 4u);
    EXPECT_EQ(1, std::count(event.strings.begin() + 3, event.strings.end(),
                            std::string(published::kRemovalsUnfinishedRecord).substr(
                                0, strlen(published::kRemovalsUnfinishedRecord) - 1)));
}

MACHINE_POLICY("Outcome.EmptyMachineReportsNothingRemoved", "prefix:own");

// Nothing of the package on the machine: an information event that says nothing was removed.
// (The log is not there to take any record: that is no refusal.)
TEST(Outcome, EmptyMachineReportsNothingRemoved)
{
    UninstallRun run = RunInstalledUninstaller(FixturePath("seam_runner.exe"), OutcomeArgument(), kSystemDir,
                                               kUninstallRunBoundMs);
    OutcomeEvent event;
    ASSERT_NO_FATAL_FAILURE(ExpectEventReported(run, &event));
    SCOPED_TRACE(event.Described());

    EXPECT_EQ((unsigned)EVENTLOG_INFORMATION_TYPE, event.type);
    EXPECT_EQ((std::vector<std::string>{Formatted(published::kRunOutcomeSummaryFormat, 0l, 0l, 0l, 0l, 0l, 0l, 0l,
                                                  0l, 0l),
                                        Formatted(published::kRunOutcomeRefusedFormat, 0l),
                                        published::kRunOutcomeNoRestartText}),
              event.strings);
}

// Twenty seconds waiting for the hanging taskkill's bound, as ToolThatNeverEnds.
MACHINE_POLICY("Outcome.ServiceCommandStoppedIsAWarning", "prefix:own load:waiting");

// A shutdown command that never ends (the second service's taskkill) is stopped at its bound:
// a warning whose failure record names the command, and the machine otherwise uninstalled.
TEST(Outcome, ServiceCommandStoppedIsAWarning)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(SeamRunnerOptions()));
    const char* hanging = published::kShutdownCommands[3].commandLine;
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", hanging);
    UninstallRun run = RunInstalled("--tool-bound-ms 20000 " + OutcomeArgument(), kSystemDir);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", NULL);
    OutcomeEvent event;
    ASSERT_NO_FATAL_FAILURE(ExpectEventReported(run, &event));
    SCOPED_TRACE(event.Described());

    EXPECT_EQ((unsigned)EVENTLOG_WARNING_TYPE, event.type);
    EXPECT_EQ(published::kRunOutcomeWarningEventId, event.id);
    std::string stopped = Formatted(published::kCommandStoppedRecord, hanging);
    stopped.pop_back();
    ASSERT_GE(event.strings.size(), 4u);
    EXPECT_EQ(stopped, event.strings[3]);
    EXPECT_EQ(2, event.registry);
}
