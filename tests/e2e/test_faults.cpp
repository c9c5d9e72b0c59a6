// The whole uninstall of the installed machine when something on the machine is in its way: a
// held log, a held program file, a missing tool, a notice object it may not open, a reader that
// never acknowledges (one table: build, disturb one thing, run, check; the native helper's
// failures: test_helper_failures.cpp). The run still completes, records what went wrong, and
// leaves the machine uninstalled as far as it could.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "driver/native_helper.h"
#include "core/self_removal.h"
#include "core/service_shutdown.h"
#include "core/uninstall_notice.h"
#include "install_tree.h"
#include "machine_checks.h"
#include "published_texts.h"
#include "planted_notice_reader.h"
#include "machine_policy.h"
#include "run_records.h"
#include "scenario.h"
#include "test_support.h"
#include "window_checks.h"

namespace {

// What a row's steps share: the run, and whatever the row holds through it.
struct Scene {
    UninstallRun run;
    std::string heldLog;   // the install log as read through the handle held over the run
    HANDLE held = INVALID_HANDLE_VALUE;
    HANDLE hostileNotice = NULL;
    NoticeWords* words = nullptr;
    ChildProcess reader{"the reader that never acknowledges"};
};

struct Disturbance {
    const char* name;
    bool usualNoticeReader;  // false: the row brings its own, or none
    bool holdLog;            // the install log held open through the run with logShare
    DWORD logShare;
    void (*disturb)(Scene*);
    void (*check)(Scene*);
};

// ---- the install log held without sharing ----

void NothingMore(Scene*) {}

// Its records are lost and the run completes; let go right after the exit, it goes with the
// rest when the script runs.
void CheckHeldLog(Scene* scene)
{
    EXPECT_EQ(kOldInstallLog, scene->heldLog) << "the held log changed";
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());
    ExpectMachineUninstalled(scene->run);
}

// ---- a program file held open through the run and past the script ----

const char kHeldProgramFile[] = "TarveqUtility.exe";

void HoldProgramFile(Scene* scene)
{
    scene->held = HoldFile(InInstallDir(kHeldProgramFile), 0);
}

// It survives, everything the run removes itself is gone, and the script still deletes itself
// and its folder. The removal after the exit passes over the held file and goes on with the
// rest, so only the held file (and so its folder) stays.
void CheckHeldFile(Scene* scene)
{
    const std::string& dir = Places().installDir;
    // The notice reader was still running during the clean-up, so its image stays too.
    EXPECT_EQ((std::vector<std::string>{"Pellorin.log", "TarveqNotify.exe", kHeldProgramFile,
                                        published::kInstallLogFileName, "logs\\", "logs\\Tarveqmodsvc.log",
                                        "logs\\Tarveqportsvc.log", "uninstall.exe"}),
              ListInstallTree(dir))
        << "the clean-up left something else, or took the held file";
    // The reader ends once it has seen the notice, before the script gets to its image.
    EXPECT_EQ(kNoticeSeenAndAcknowledged, NoticeReaderReport());

    // The script's own folder goes last, after the walk of the install directory and the script.
    std::vector<std::string> scriptFolders = {WindowsTempPath() + "\\" + kSelfRemovalFolderPrefix + "-*"};
    EXPECT_GE(WaitUntilGone(scriptFolders, kSelfRemovalBoundMs, &scene->run.exitTime), 0)
        << "the script did not delete itself and its folder: " << PathsThere(scriptFolders).size() << " left";
    std::vector<std::string> left = ListInstallTree(dir);
    CloseHandle(scene->held);
    EXPECT_EQ((std::vector<std::string>{kHeldProgramFile}), left)
        << "the removal after the exit stopped at the held file, or took it";
    ExpectPackageGone(ReadMachineState());
}

// ---- a tool that is not there ----

void DeleteTaskkill(Scene*)
{
    ASSERT_TRUE(DeleteFileA((ToolFolder() + "\\taskkill.exe").c_str())) << ToolFolder();
}

// Its three runs each leave one record and the other six still run, so the services are still
// stopped and deleted. The log is held open with read and write sharing, which keeps the
// clean-up from deleting it and shows the records of preparation too.
void CheckMissingTool(Scene* scene)
{
    std::vector<LogRecord> records = Records(scene->heldLog);
    SCOPED_TRACE("install log:\n" + Texts(records));
    std::vector<LogRecord> added = RecordsAfterTheOldLog(records);
    ASSERT_GT(added.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(kToolNotStartedRecord, added[i].text);
    EXPECT_EQ(Formatted(kFileDeletedRecord, kServiceLogPath), added[3].text);
    ExpectRunRecords(scene->run, std::vector<LogRecord>(added.begin() + 4, added.end()), {});
    ExpectMachineUninstalled(scene->run);
}

// ---- the notice object already there with a DACL that lets nobody in ----

void MakeHostileNotice(Scene* scene)
{
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL emptyDacl;
    ASSERT_TRUE(InitializeAcl(&emptyDacl, sizeof emptyDacl, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyDacl, FALSE));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    scene->hostileNotice =
        CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 8,
                           published::kUninstallNoticeName);
    ASSERT_TRUE(scene->hostileNotice != NULL);
    scene->words = (NoticeWords*)MapViewOfFile(scene->hostileNotice, FILE_MAP_ALL_ACCESS, 0, 0, 8);
    ASSERT_TRUE(scene->words != NULL);
}

// The notice cannot be given, which is recorded once, and everything else happens as usual.
void CheckHostileNotice(Scene* scene)
{
    ExpectRunRecords(scene->run, Records(scene->run.log), {kNoticeNotCreatedRecord});
    EXPECT_EQ(0, scene->words->command) << "the uninstaller wrote into an object it was not let into";
    EXPECT_EQ(0, scene->words->ack);
    UnmapViewOfFile(scene->words);
    CloseHandle(scene->hostileNotice);
    ExpectMachineUninstalled(scene->run);
}

// ---- a reader that made the object before the run and never acknowledges ----

const char kReaderRelease[] = "TarveqNoticeReaderRelease";

void StartSilentReader(Scene* scene)
{
    ChildStart how;
    how.commandLine = "\"" + FixturePath("notice_reader.exe") + "\" --create --no-ack --wait-ms 120000 " +
                      "--release-event " + kReaderRelease + " --report " + kNoticeReaderReport;
    how.currentDirectory = kSystemDir;
    how.readyEvent = kNoticeReaderReadyEvent;
    how.reportPath = kNoticeReaderReport;
    ASSERT_TRUE(scene->reader.Start(how)) << scene->reader.Describe();
}

// The object is reused, and the run ends while the reader still holds it unacknowledged: the
// run's wait for the acknowledgement gave up by itself. Released, the reader reports what it saw.
void CheckSilentReader(Scene* scene)
{
    ExpectRunRecords(scene->run, Records(scene->run.log), {});
    EXPECT_FALSE(scene->reader.HasEnded()) << scene->reader.Describe();
    HANDLE notice = OpenFileMappingA(FILE_MAP_READ, FALSE, published::kUninstallNoticeName);
    ASSERT_TRUE(notice != NULL) << "the reader's object is gone: error " << GetLastError();
    const NoticeWords* words = (const NoticeWords*)MapViewOfFile(notice, FILE_MAP_READ, 0, 0, 8);
    ASSERT_TRUE(words != NULL);
    EXPECT_EQ(1, words->command) << "the run's command";
    EXPECT_EQ(0, words->ack) << "the ack the run wrote, and nobody since";
    UnmapViewOfFile(words);
    CloseHandle(notice);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, kReaderRelease);
    ASSERT_TRUE(release != NULL);
    SetEvent(release);
    EXPECT_TRUE(scene->reader.WaitForEnd(60000) && scene->reader.EndedWith(0)) << scene->reader.Describe();
    CloseHandle(release);
    std::string report;
    ASSERT_TRUE(ReadWholeFile(kNoticeReaderReport, &report)) << scene->reader.Describe();
    EXPECT_EQ(std::vector<std::string>{"opened=created command=1 ack=0 acked=0"}, ReportLines(report));
    ExpectMachineUninstalled(scene->run);
}

void PrintTo(const Disturbance& row, std::ostream* out)
{
    *out << row.name;
}

const Disturbance kDisturbances[] = {
    {"LogCannotBeWritten", true, true, 0, NothingMore, CheckHeldLog},
    {"FileHeldOpen", true, false, 0, HoldProgramFile, CheckHeldFile},
    {"ToolMissing", true, true, FILE_SHARE_READ | FILE_SHARE_WRITE, DeleteTaskkill, CheckMissingTool},
    {"NoticeObjectWithHostileDacl", false, false, 0, MakeHostileNotice, CheckHostileNotice},
    {"ReaderNeverAcknowledges", false, false, 0, StartSilentReader, CheckSilentReader},
};

}  // namespace

class DisturbedMachine : public ::testing::TestWithParam<Disturbance> {};

TEST_P(DisturbedMachine, RunCompletesAndRecordsWhatWentWrong)
{
    const Disturbance& row = GetParam();
    MachineOptions options = InstalledOptions();
    options.noticeReader = row.usualNoticeReader;
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(row.disturb(&scene));
    scene.run = row.holdLog ? RunWithTheLogHeld(row.logShare, "", &scene.heldLog) : RunInstalled("", kSystemDir);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(scene.run));
    row.check(&scene);
}

// A missing tool ends differently on the 32-bit Windows, whose tools are its own.
MACHINE_POLICY("Faults/DisturbedMachine", "prefix:own");
MACHINE_POLICY("Faults/DisturbedMachine.RunCompletesAndRecordsWhatWentWrong/ToolMissing",
               "on:wow64 on:win32");

INSTANTIATE_TEST_SUITE_P(Faults, DisturbedMachine, ::testing::ValuesIn(kDisturbances),
                         [](const ::testing::TestParamInfo<Disturbance>& info) {
                             return std::string(info.param.name);
                         });
