// The real run sequence with one seam changed (seam_runner, installed in place of the
// uninstaller): the window or a thread made to fail, or the bound of each shutdown command
// shortened under a tool that never ends. The whole machine is still uninstalled, the run exits
// 0 and never hangs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/service_shutdown.h"
#include "fixture_reports.h"
#include "machine_checks.h"
#include "run_records.h"
#include "scenario.h"
#include "services.h"
#include "test_support.h"

namespace {

MachineOptions SeamRunnerOptions()
{
    MachineOptions options = InstalledOptions();
    options.uninstallerSource = FixturePath("seam_runner.exe");
    return options;
}

}  // namespace

class SeamFaults : public ::testing::TestWithParam<const char*> {};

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
    const char* hanging = "TASKKILL /F /IM Tarveqmodsvc.exe /T";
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
    const char* expected[] = {"TASKKILL /F /IM Pellorin.exe /T", hanging, "TASKKILL /F /IM Tarveqportsvc.exe /T"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i], calls[i].commandLine) << i;
        EXPECT_EQ(i != 1, calls[i].ended) << i;
    }
    EXPECT_EQ(0, CountProcessesByImageName("taskkill.exe")) << "the stopped tool still runs";
    ExpectMachineUninstalled(run);
}
