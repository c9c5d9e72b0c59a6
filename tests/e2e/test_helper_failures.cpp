// The native helper failing on the 64-bit machine, which refuses device removal to the 32-bit
// uninstaller as 64-bit Windows does: the helper cannot be written, or a stand-in the installed
// uninstaller carries in its place exits with 3, crashes, cannot load or never ends. Each time
// the run records the failure, removes in-process, where every device removal is refused, and
// still removes everything else: the adapter nodes stay, and nothing is left in the Windows Temp
// folder. The machine builder swaps the carried image (a resource of the installed copy), so the
// shipped bytes run; a helper that never ends is stopped at its bound, which only the 32-bit seam
// runner can shorten, so that row runs it in place of the shipped file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/native_helper.h"
#include "core/self_removal.h"
#include "driver/devices_and_packages.h"
#include "machine_checks.h"
#include "processes.h"
#include "machine_policy.h"
#include "run_records.h"
#include "scenario.h"
#include "services.h"
#include "test_support.h"
#include "window_checks.h"

namespace {

struct HelperFailure {
    const char* name;
    const char* standIn;    // x86_64 fixture carried in place of the helper; NULL: the real one
    const char* behaviour;  // UNINSTALL_HELPER_STANDIN, which the helper inherits
    bool shortBound;        // the 32-bit seam runner, the helper's bound cut to three seconds
    bool noWindowsTemp;     // the Windows Temp folder replaced by a file
    HelperProcessSighting sighting;  // whether the helper lives long enough to be seen for sure
    // What the run records of the failure, before the in-process phases' records.
    std::vector<std::string> failureRecords;
};

// The helper's own record, then the fallback's; the folder's row names the Windows Temp folder
// (filled in by the test, which knows where it is).
const HelperFailure kHelperFailures[] = {
    {"FolderCannotBeMade", NULL, "", false, true, kHelperProcessMustBeSeen,
     {kNativeHelperNoFolderRecord, kNativeHelperUnusableRecord}},
    {"ExitsWith3", "helper_standin.exe", "exit:3", false, false, kHelperProcessMayEndUnseen,
     {Formatted(kNativeHelperExitCodeRecord, (DWORD)3), kNativeHelperUnusableRecord}},
    {"Crashes", "helper_standin.exe", "crash", false, false, kHelperProcessMayEndUnseen,
     {Formatted(kNativeHelperExitCodeRecord, (DWORD)EXCEPTION_ACCESS_VIOLATION), kNativeHelperUnusableRecord}},
    {"CannotLoad", "helper_missing_dll.exe", "", false, false, kHelperProcessMayEndUnseen,
     {Formatted(kNativeHelperExitCodeRecord, (DWORD)STATUS_DLL_NOT_FOUND), kNativeHelperUnusableRecord}},
    {"NeverEnds", "helper_standin.exe", "hang", true, false, kHelperProcessMustBeSeen,
     {kNativeHelperStoppedRecord, kNativeHelperUnusableRecord}},
};

const char kNotAFolder[] = "not a folder";

void PrintTo(const HelperFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

// The Windows Temp folder's entries, but the service log (the run deletes it), sorted.
std::vector<std::string> TempEntriesButTheServiceLog()
{
    std::vector<std::string> entries;
    for (const std::string& path : MatchingPaths(WindowsTempPath(), "*"))
        if (lstrcmpiA(path.c_str(), kServiceLogPath) != 0) entries.push_back(path);
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

class HelperFailures : public ::testing::TestWithParam<HelperFailure> {};

TEST_P(HelperFailures, RemovalsFallBackInProcessAndAreRefused)
{
    const HelperFailure& failure = GetParam();
    ASSERT_TRUE(NativeHelperExpected()) << "only a 32-bit uninstaller on 64-bit Windows has a helper";
    MachineOptions options = InstalledOptions();
    if (failure.shortBound) options.uninstallerSource = I686FixturePath("seam_runner.exe");
    if (failure.standIn) options.helperStandIn = FixturePath(failure.standIn);
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));
    const std::string temp = WindowsTempPath();
    if (failure.noWindowsTemp) {
        RemoveTestTree(temp);
        ASSERT_FALSE(DirectoryExists(temp));
        ASSERT_TRUE(WriteWholeFile(temp, kNotAFolder));
    }
    const std::vector<std::string> tempBefore = TempEntriesButTheServiceLog();
    ASSERT_TRUE(TurnOffWineCrashDialog());

    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {"--watch-helper"}));
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", failure.behaviour);
    UninstallRun run = RunInstalled(failure.shortBound ? "--helper-bound-ms 3000" : "", kSystemDir);
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);
    if (failure.noWindowsTemp) ExpectNoScriptStarted(run);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = FinishWatch(watch);
    std::vector<LogRecord> records = Records(run.log);
    std::vector<std::string> failureRecords = failure.failureRecords;
    if (failure.noWindowsTemp) {
        // The self-removal script's protected folder would go in the same place: its record
        // comes last, after the run's own.
        failureRecords[0] = Formatted(kNativeHelperNoFolderRecord, temp.c_str(), (DWORD)ERROR_PATH_NOT_FOUND);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(Formatted(kSelfRemovalNoFolderRecord, temp.c_str(), (DWORD)ERROR_PATH_NOT_FOUND),
                  records.back().text);
        records.pop_back();
    }
    ExpectRunRecords(run, records, failureRecords, kDeviceNotRemovedRecord);
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());
    if (failure.noWindowsTemp) ExpectNoNativeHelperRan(events);
    else ExpectNativeHelperSeen(events, failure.sighting);
    EXPECT_EQ(0, CountProcessesByImageName(kNativeHelperFileName)) << "the helper still runs";

    if (failure.noWindowsTemp) {
        // The self-removal script's protected folder goes in the same place, so no script was
        // started either, and what the clean-up spares stays.
        MachineState after = ReadMachineState();
        EXPECT_TRUE(after.installTree.exists);
        EXPECT_EQ(3, after.installTree.logFiles) << "the clean-up spares the .log files";
        ExpectPackageGoneButItsDeviceNodes(after);
        std::string text;
        EXPECT_TRUE(ReadWholeFile(temp, &text) && text == kNotAFolder) << "the file in Temp's place changed";
        return;
    }
    ExpectSelfRemoval(run);
    ExpectPackageGoneButItsDeviceNodes(ReadMachineState());
    EXPECT_EQ(tempBefore, TempEntriesButTheServiceLog()) << "the Windows Temp folder did not end as it began";
}

MACHINE_POLICY("Helper/HelperFailures", "prefix:own");

INSTANTIATE_TEST_SUITE_P(Helper, HelperFailures, ::testing::ValuesIn(kHelperFailures),
                         [](const ::testing::TestParamInfo<HelperFailure>& info) {
                             return std::string(info.param.name);
                         });
