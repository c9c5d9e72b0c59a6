// The uninstall notice as a live object of the test machine, seen by the notice_reader fixture
// in a process of its own.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "core/uninstall_notice.h"
#include "install_log.h"
#include "planted_notice_reader.h"
#include "test_support.h"

namespace {

using Strings = std::vector<std::string>;

const char kReport[] = "C:\\tests\\notice_reader.txt";

// Starts the reader through the harness's door and waits until it holds the object.
void StartReader(ChildProcess* reader, const std::string& arguments)
{
    ChildStart how;
    how.commandLine = "\"" + FixturePath("notice_reader.exe") + "\" " + arguments;
    how.readyEvent = kNoticeReaderReadyEvent;
    how.reportPath = kReport;
    ASSERT_TRUE(reader->Start(how)) << reader->Describe();
}

// Waits for the reader to end, which must be with exit code 0; its report line.
std::string FinishReader(ChildProcess* reader)
{
    EXPECT_TRUE(reader->WaitForEnd(60000) && reader->EndedWith(0)) << reader->Describe();
    std::string report;
    ReadWholeFile(kReport, &report);
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) report.pop_back();
    return report;
}

bool WaitForAck(const NoticeWords* view)
{
    return WaitUntil([&] { return view->ack == 1; }, 60000) >= 0;
}

bool IsUnmapped(const void* view)
{
    MEMORY_BASIC_INFORMATION info = {};
    return VirtualQuery(view, &info, sizeof info) && info.State == MEM_FREE;
}

int gSleeps;
NoticeWords* gAckOnSleep;
void WINAPI CountingSleep(DWORD milliseconds)
{
    EXPECT_EQ(1u, milliseconds);
    ++gSleeps;
    if (gAckOnSleep) gAckOnSleep->ack = 1;
}

}  // namespace

TEST(UninstallNotice, LiveObjectHasExactlyTheThreeEntriesAndAReaderSeesIt)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "notice_open");
    UninstallNotice notice = {};
    OpenUninstallNotice(&journal, &notice);
    ASSERT_NE(nullptr, notice.mapping);
    ASSERT_NE(nullptr, notice.view);
    EXPECT_EQ(1, notice.view->command);
    EXPECT_EQ(0, notice.view->ack);

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, GetSecurityInfo(notice.mapping, SE_KERNEL_OBJECT,
                                                    DACL_SECURITY_INFORMATION, NULL, NULL, &dacl,
                                                    NULL, &descriptor));
    ASSERT_NE(nullptr, dacl) << "a null DACL grants everyone everything";
    struct Expected {
        WELL_KNOWN_SID_TYPE trustee;
        DWORD mask;
    };
    // SECTION_ALL_ACCESS; and READ_CONTROL | SECTION_QUERY | SECTION_MAP_READ | SECTION_MAP_WRITE.
    const Expected expected[3] = {{WinLocalSystemSid, 0x000F001F},
                                  {WinBuiltinAdministratorsSid, 0x000F001F},
                                  {WinAuthenticatedUserSid, 0x00020007}};
    ASSERT_EQ(3, dacl->AceCount);
    for (int i = 0; i < 3; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, (void**)&ace));
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType) << i;
        EXPECT_EQ(0, ace->Header.AceFlags & INHERITED_ACE) << i;
        EXPECT_EQ(expected[i].mask, ace->Mask) << i;
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof sid;
        ASSERT_TRUE(CreateWellKnownSid(expected[i].trustee, NULL, sid, &sidSize));
        EXPECT_TRUE(EqualSid(&ace->SidStart, sid)) << i;
    }
    LocalFree(descriptor);
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(notice.mapping, &flags));
    EXPECT_EQ(0u, flags & HANDLE_FLAG_INHERIT);

    ChildProcess reader("the notice reader");
    ASSERT_NO_FATAL_FAILURE(StartReader(&reader, "--wait-ms 60000"));
    EXPECT_TRUE(WaitForAck(notice.view));
    EXPECT_EQ("opened=existing command=1 ack=1 acked=1", FinishReader(&reader));

    NoticeWords* view = notice.view;
    CloseUninstallNotice(notice, &kSystemUninstallNoticeCalls);
    EXPECT_TRUE(IsUnmapped(view));
    EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, kUninstallNoticeName));
    EXPECT_FALSE(FileExists(log));
}

TEST(UninstallNotice, ObjectAReaderMadeFirstIsReused)
{
    ChildProcess reader("the notice reader");
    ASSERT_NO_FATAL_FAILURE(StartReader(&reader, "--create --no-ack --wait-ms 60000 --hold-ms 200"));
    UninstallNotice notice = {};
    OpenUninstallNotice(JournalNowhere(), &notice);
    ASSERT_NE(nullptr, notice.view);
    EXPECT_EQ(1, notice.view->command);
    EXPECT_EQ(0, notice.view->ack);
    // The reader filled both words with 7 and then saw the uninstaller's 1 and 0.
    EXPECT_EQ("opened=created command=1 ack=0 acked=0", FinishReader(&reader));
    CloseUninstallNotice(notice, &kSystemUninstallNoticeCalls);
}

TEST(UninstallNotice, ObjectOfAnotherKindUnderTheNameGivesTheRecord)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "notice_fail");
    HANDLE squatter = CreateEventA(NULL, TRUE, FALSE, kUninstallNoticeName);
    ASSERT_NE(nullptr, squatter);
    UninstallNotice notice = {(HANDLE)1, (NoticeWords*)1};
    OpenUninstallNotice(&journal, &notice);
    EXPECT_EQ(nullptr, notice.mapping);
    EXPECT_EQ(nullptr, notice.view);
    CloseUninstallNotice(notice, &kSystemUninstallNoticeCalls);
    CloseHandle(squatter);
    EXPECT_EQ((Strings{kNoticeNotCreatedRecord}), LogRecordTexts(log));
}

// The wait before the release: none once acknowledged, at most two 1 ms sleeps otherwise.
TEST(UninstallNotice, WaitForAckSleepsAtMostTwice)
{
    UninstallNotice notice = {};
    OpenUninstallNotice(JournalNowhere(), &notice);
    ASSERT_NE(nullptr, notice.view);
    struct Case {
        LONG ack;
        bool ackDuringFirstSleep;
        int sleeps;
    } const cases[] = {{1, false, 0}, {0, false, 2}, {0, true, 1}, {2, false, 2}};
    const UninstallNoticeCalls counting = {.sleep = CountingSleep};
    for (const Case& c : cases) {
        notice.view->ack = c.ack;
        gSleeps = 0;
        gAckOnSleep = c.ackDuringFirstSleep ? notice.view : nullptr;
        EXPECT_EQ(c.sleeps, WaitForNoticeAck(notice.view, &counting)) << c.ack;
        EXPECT_EQ(c.sleeps, gSleeps) << c.ack;
    }
    gAckOnSleep = nullptr;
    notice.view->ack = 0;
    NoticeWords* view = notice.view;
    // No reader: returns after its two short sleeps.
    CloseUninstallNotice(notice, &kSystemUninstallNoticeCalls);
    EXPECT_TRUE(IsUnmapped(view));
}
