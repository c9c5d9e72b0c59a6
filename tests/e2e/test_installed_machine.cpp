// The whole uninstall of the installed machine by the real executable, watched from outside:
// the usual machine, an empty one, a second run, and a run given arguments and close requests.
// Every scenario is its own CTest entry, so each has a fresh prefix of its own. The machine is a
// 64-bit or a 32-bit Windows; the places the package uses follow its kind. The 64-bit one refuses
// device removal to the 32-bit uninstaller, as 64-bit Windows does, so there the adapters' nodes
// go only if the native helper removed them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_checks.h"
#include "published_texts.h"
#include "machine_policy.h"
#include "run_records.h"
#include "scenario.h"
#include "test_support.h"
#include "ui/progress_window.h"
#include "window_checks.h"

namespace {

// Every record of the run on the installed machine. Built from the published texts, not from the
// product's formats: it is the log the package's maintainers read. The install directory is not
// empty (its .log files stay, 145) and is the uninstaller's current directory (32); four adapter
// nodes go, and the three packages planted as oem3.inf to oem5.inf.
std::string InstalledMachineLog()
{
    const std::string dir = Places().installDir;
    std::string log = Formatted(published::kDirectoryRemovalRecord, (dir + "\\logs").c_str(), 145) +
                      Formatted(published::kDirectoryRemovalRecord, dir.c_str(), 32);
    for (int node = 0; node < 4; ++node) log += published::kDeviceRemovedRecord;
    for (int package = 0; package < 3; ++package)
        log += Formatted(published::kPackageRemovedRecord, published::kPackageNames[package], 3 + package);
    return log;
}

std::string RecordTexts(const std::vector<LogRecord>& records)
{
    std::string texts;
    for (const LogRecord& record : records) texts += record.text;
    return texts;
}

}  // namespace

// Each scenario changes its machine for good: a prefix of its own for each. The installed machine
// runs on every machine there is: the shipped file on 64-bit Windows (wow64), the signed release
// there, the x86_64 build of the same sources, and the shipped file on 32-bit Windows.
MACHINE_POLICY("EndToEnd", "prefix:own");
MACHINE_POLICY("EndToEnd.InstalledMachine", "on:wow64 on:signed on:x86_64 on:win32");

// The main scenario: the installed machine, the uninstaller started from inside its install
// directory as an installed uninstaller is (so the walk cannot remove that folder, error 32:
// it is the process's current directory). The script must remove the folder even so: it is
// started in the system directory, not in the uninstaller's current directory, since a folder
// that is a process's current directory cannot be removed (Windows and Wine alike).
TEST(EndToEnd, InstalledMachine)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    MachineState before = ReadMachineState();
    ASSERT_EQ(3, before.services.running);
    ASSERT_EQ(4, before.deviceNodes.adapters);
    ASSERT_EQ(3, before.driverStore.packageInfs);

    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(
        watch, {"--gone", kServiceLogPath, "--gone", "\"" + InInstallDir(kProgramFile) + "\"", "--gone-process",
                "Pellorin.exe", "--gone-process", "Tarveqmodsvc.exe", "--gone-process", "Tarveqportsvc.exe",
                "--watch-helper"}));
    UninstallRun run = RunInstalled("", Places().installDir.c_str());
    ExpectCleanExit(run);
    ASSERT_TRUE(run.logRead) << "no install log right after the exit";
    std::vector<WatchEvent> events = FinishWatch(watch);

    std::vector<LogRecord> records = Records(run.log);
    EXPECT_EQ(std::string::npos, run.log.find("Install Tarveqwlan650 driver package"))
        << "the installer's old records survived the clean-up";
    EXPECT_EQ(InstalledMachineLog(), RecordTexts(records));
    ExpectRecordTimes(run, records);
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());

    // The window: created hidden, shown only once preparation had finished.
    const WatchEvent* hidden = FindEvent(events, "hidden");
    const WatchEvent* visible = FindEvent(events, "visible");
    ASSERT_TRUE(hidden) << "the window was never seen hidden";
    ASSERT_TRUE(visible);
    EXPECT_LT(hidden->ms, visible->ms);
    int checks = 0;
    for (const WatchEvent& event : events) {
        if (event.kind == "at-visible-exists" || event.kind == "at-visible-processes") {
            ++checks;
            EXPECT_EQ('0', event.rest[0]) << "still there when the window came up: " << event.rest;
        }
    }
    EXPECT_EQ(5, checks);
    ExpectBarRanThrough(events);
    // Each shot shows the bar as far as its own label says (a classic bar draws whole chunks).
    // The watch takes the first at the first label it reads at or past the removing step,
    // holding the uninstaller still while it does.
    WatchShot mid = FindShot(events, "shot_40.bmp"), full = FindShot(events, "shot_100.bmp");
    ASSERT_TRUE(mid.saved && full.saved) << WatchTrace(events);
    EXPECT_GT(mid.heldThreads, 0) << "nothing of the uninstaller was held for the shot: " << mid.problem;
    EXPECT_TRUE(mid.steady) << "the held window's captures never agreed";
    EXPECT_EQ(mid.percent, mid.percentAfter) << "the label moved while the uninstaller was held";
    int shownMid = mid.percent, shownFull = full.percent;
    ASSERT_GE(shownMid, kProgressRemoving);
    EXPECT_EQ(kProgressBarFull, shownFull);
    double reachMid = BarReach(std::string(kWatchFolder) + "\\shot_40.bmp");
    double reachFull = BarReach(std::string(kWatchFolder) + "\\shot_100.bmp");
    double shownShare = double(shownMid) / kProgressBarFull;
    EXPECT_GT(reachMid, shownShare - 0.07) << "shot at " << shownMid << " %";
    EXPECT_LT(reachMid, shownShare + 0.10) << "shot at " << shownMid << " %";
    EXPECT_GT(reachFull, 0.93) << "shot at " << kProgressBarFull << " %";
    if (NativeHelperExpected()) ExpectNativeHelperSeen(events, kHelperProcessMustBeSeen);
    else ExpectNoNativeHelperRan(events);

    ExpectSelfRemoval(run);
    MachineState after = ReadMachineState();
    ExpectPackageGone(after);
    EXPECT_EQ(0, after.notice.readerProcesses);
}

// On the usual machine the removals end before the bar has even reached the removing step, and
// how far the bar gets first depends on how soon Wine shows the window. So the watch holds the
// native helper, which does the removals, from the moment it appears until the label has
// reached that step, and then for a moment at a time until it ends, reading the label and the
// log each time; a thousand more device nodes keep the removals going a while after the release.
TEST(EndToEnd, BarStandsAt40WhileTheWorkerRemoves)
{
    ASSERT_TRUE(NativeHelperExpected()) << "the helper is what the watch holds";
    MachineOptions options = InstalledOptions();
    options.extraDeviceNodes = 1000;
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(
        StartWatch(watch, {"--hold-helper-until-40", "--log", "\"" + Places().installLogPath + "\""}));
    UninstallRun run = RunInstalled("", kSystemDir);
    std::vector<WatchEvent> events = FinishWatch(watch);
    SCOPED_TRACE(WatchTrace(events));
    ExpectCleanExit(run);
    ASSERT_TRUE(run.logRead);
    const WatchEvent* held = FindEvent(events, "helper-held");
    const WatchEvent* released = FindEvent(events, "helper-released");
    ASSERT_TRUE(held && released) << "the helper was not held";
    EXPECT_EQ(std::string::npos, held->rest.find("problem")) << "the helper was not held: " << held->rest;
    EXPECT_NE('0', held->rest[0]) << "no thread of the helper could be held";
    EXPECT_EQ("", released->rest) << "the label never reached " << kProgressRemoving << " % while the helper was held";
    ExpectBarRanThrough(events);
    ExpectBarStoodAtRemovingStepDuringRemovals(events, Records(run.log));
}

MACHINE_POLICY("EndToEnd.EmptyMachine", "on:wow64 on:win32");

// Nothing of the package on the machine: every phase still runs, the bar fills, the script is
// started (and removes itself), and nothing is created.
TEST(EndToEnd, EmptyMachine)
{
    MachineState before = ReadMachineState();
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {}));
    UninstallRun run = RunOutsideTheInstallDir();
    ExpectCleanExit(run);
    bool scriptRightAfterExit = FileExists(SelfRemovalScriptPath());
    std::vector<WatchEvent> events = FinishWatch(watch);
    ExpectBarRanThrough(events);
    EXPECT_TRUE(scriptRightAfterExit) << "no self-removal script was started";
    EXPECT_FALSE(run.logRead) << "a log appeared where there is no install directory";
    ExpectSelfRemoval(run);
    EXPECT_FALSE(DirectoryExists(Places().installDir));
    MachineState after = ReadMachineState();
    EXPECT_EQ(before.deviceNodes.all, after.deviceNodes.all);
    EXPECT_EQ(before.driverStore.otherInfs, after.driverStore.otherInfs);
}

MACHINE_POLICY("EndToEnd.SecondRunAfterTheFirst", "on:wow64 on:win32");

// A second run right after the first has finished, from a copy outside the (now removed) install
// directory: it finds nothing, removes nothing else, and ends the same way.
TEST(EndToEnd, SecondRunAfterTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    UninstallRun first = RunInstalled("", kSystemDir);
    ExpectCleanExit(first);
    ExpectSelfRemoval(first);
    MachineState between = ReadMachineState();
    ExpectPackageGone(between);

    UninstallRun second = RunOutsideTheInstallDir();
    ExpectCleanExit(second);
    EXPECT_FALSE(second.logRead);
    ExpectSelfRemoval(second);
    MachineState after = ReadMachineState();
    ExpectPackageGone(after);
    EXPECT_EQ(between.deviceNodes.all, after.deviceNodes.all);
}

// Arguments and close requests change nothing: with a command line the program never reads,
// and Alt+F4 and WM_CLOSE sent while the bar runs, the run is the installed machine's full run.
TEST(EndToEnd, ArgumentsAndCloseRequestsChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {"--close"}));
    UninstallRun run = RunInstalled("/S /quiet --force \"C:\\Some Path\\x.txt\" -uninstall", kSystemDir);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = FinishWatch(watch);
    ExpectRunRecords(run, Records(run.log), {});
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());

    const WatchEvent* close = FindEvent(events, "close-posted");
    ASSERT_TRUE(close);
    EXPECT_EQ(0u, close->rest.find("1 1 ")) << "a close request could not be posted";
    EXPECT_LT(QuotedPercent(close->rest), kProgressBarFull) << "posted only after the bar was full";
    ExpectBarRanThrough(events);
    ExpectMachineUninstalled(run);
}
