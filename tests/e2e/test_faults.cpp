// The whole uninstall of the installed machine when something on the machine is in its way: a
// held log, a held program file, a missing tool, a notice object it may not open, a reader that
// never acknowledges (the native helper's failures: test_helper_failures.cpp). The run still
// completes, records what went wrong, and leaves the machine uninstalled as far as it could.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/service_shutdown.h"
#include "core/uninstall_notice.h"
#include "install_tree.h"
#include "machine_checks.h"
#include "processes.h"
#include "run_records.h"
#include "scenario.h"
#include "test_support.h"

// The log held open without sharing cannot be written: its records are lost and the run
// completes; let go right after the exit, it goes with the rest when the script runs.
TEST(Faults, LogCannotBeWritten)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    std::string logBytes;
    UninstallRun run = RunWithTheLogHeld(0, "", &logBytes);
    ExpectCleanExit(run);
    EXPECT_EQ(kOldInstallLog, logBytes) << "the held log changed";
    EXPECT_EQ(kNoticeAcknowledged, NoticeReaderReport());
    ExpectMachineUninstalled();
}

// A program file held open through the run and past the script: it survives, everything the
// run removes itself is gone, the script still deletes itself, and nothing else is lost.
// Wine's "rd /S" stops at the first entry it cannot delete (Windows' goes on), so what else the
// script removes depends on the order it walks in; only what was there at the exit can remain.
TEST(Faults, FileHeldOpen)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::string& dir = Places().installDir;
    HANDLE held = HoldFile(InInstallDir(kDriverFile), 0);
    UninstallRun run = RunInstalled("", kSystemDir);
    std::vector<std::string> atExit = ListInstallTree(dir);
    ExpectCleanExit(run);
    // The notice reader was still running during the clean-up, so its image stays too.
    std::vector<std::string> expectedAtExit = {
        "Pellorin.log", "TarveqNotify.exe", "drivers\\", "drivers\\win10\\", "drivers\\win10\\x64\\",
        "drivers\\win10\\x64\\tarveqwlan650.sys", "install_log.txt", "logs\\",
        "logs\\Tarveqmodsvc.log", "logs\\Tarveqportsvc.log", "uninstall.exe"};
    EXPECT_EQ(expectedAtExit, atExit) << "the clean-up left something else, or took the held file";

    for (int i = 0; i < 600 && FileExists(SelfRemovalScriptPath()); ++i) Sleep(20);
    EXPECT_FALSE(FileExists(SelfRemovalScriptPath())) << "the script did not delete itself";
    Sleep(500);
    std::vector<std::string> left = ListInstallTree(dir);
    CloseHandle(held);
    EXPECT_TRUE(std::find(left.begin(), left.end(), kDriverFile) != left.end());
    for (const std::string& entry : left)
        EXPECT_TRUE(std::find(atExit.begin(), atExit.end(), entry) != atExit.end()) << entry;
    ExpectPackageGone(ReadMachineState());
}

// A tool that is not there: its three runs each leave one record and the other six still run,
// so the services are still stopped and deleted. The log is held open with read and write
// sharing, which keeps the clean-up from deleting it and shows the records of preparation too.
TEST(Faults, ToolMissing)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    ASSERT_TRUE(DeleteFileA((ToolFolder() + "\\taskkill.exe").c_str())) << ToolFolder();
    std::string bytes;
    UninstallRun run = RunWithTheLogHeld(FILE_SHARE_READ | FILE_SHARE_WRITE, "", &bytes);
    ExpectCleanExit(run);

    std::vector<LogRecord> records = Records(bytes);
    SCOPED_TRACE("install log:\n" + Texts(records));
    std::vector<LogRecord> added = RecordsAfterTheOldLog(records);
    ASSERT_GT(added.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(kToolNotStartedRecord, added[i].text);
    EXPECT_EQ(Formatted(kFileDeletedRecord, kServiceLogPath), added[3].text);
    ExpectRunRecords(run, std::vector<LogRecord>(added.begin() + 4, added.end()), {});

    ExpectMachineUninstalled();
}

// The notice object is already there with a DACL that lets nobody in: the notice cannot be
// given, which is recorded once, and everything else happens as usual.
TEST(Faults, NoticeObjectWithHostileDacl)
{
    MachineOptions options = InstalledOptions();
    options.noticeReader = false;
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL emptyDacl;
    ASSERT_TRUE(InitializeAcl(&emptyDacl, sizeof emptyDacl, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyDacl, FALSE));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    HANDLE hostile = CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 8,
                                        "Global\\TarveqProcMsg");
    ASSERT_TRUE(hostile != NULL);
    LONG* words = (LONG*)MapViewOfFile(hostile, FILE_MAP_ALL_ACCESS, 0, 0, 8);
    ASSERT_TRUE(words != NULL);

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {kNoticeNotCreatedRecord});
    EXPECT_EQ(0, words[0]) << "the uninstaller wrote into an object it was not let into";
    EXPECT_EQ(0, words[1]);
    UnmapViewOfFile(words);
    CloseHandle(hostile);
    ExpectMachineUninstalled();
}

// A reader that made the object before the run and never acknowledges: the object is reused
// (command 1, ack 0 when the reader looks), and the run goes on after its two short waits.
TEST(Faults, ReaderNeverAcknowledges)
{
    MachineOptions options = InstalledOptions();
    options.noticeReader = false;
    ASSERT_NO_FATAL_FAILURE(BuildMachine(options));
    DeleteFileA(kNoticeReaderReport);
    HANDLE reader = StartUntilReady("\"" + FixturePath("notice_reader.exe") +
                                        "\" --create --no-ack --wait-ms 60000 --report " + kNoticeReaderReport,
                                    "TarveqNoticeReaderReady", kSystemDir);
    ASSERT_TRUE(reader != NULL) << "the notice reader never started";

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {});
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reader, 10000));
    CloseHandle(reader);
    EXPECT_EQ("opened=created command=1 ack=0 acked=0", NoticeReaderReport());
    ExpectMachineUninstalled();
}
