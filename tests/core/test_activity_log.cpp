// The activity log as stored: each record's head and text in text mode, appends, the cut at 511
// characters, and a log that cannot be written, none of it touching the caller's last error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/activity_log.h"
#include "driver/driver_packages.h"
#include "install_log.h"
#include "machine_policy.h"
#include "oplock_model.h"
#include "test_support.h"

namespace {

// A record as stored: 23-character timestamp, "######", CR LF, then the text with CR LF ends.
const size_t kHead = kLogRecordHeadSize;

}  // namespace

TEST(ActivityLog, FormatsTimestampAndMarker)
{
    SYSTEMTIME time = {};
    time.wYear = 2026; time.wMonth = 1; time.wDay = 5;
    time.wHour = 9; time.wMinute = 7; time.wSecond = 3; time.wMilliseconds = 42;
    char record[kLogRecordSize];
    FormatLogRecord(record, sizeof record, &time, "hello\n");
    EXPECT_STREQ("2026-01-05 09:07:03.042######\nhello\n", record);
}

TEST(ActivityLog, RecordIsStoredInTextModeWithoutAddedLineBreak)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "text_mode");
    LogMessage(&journal, kPackageRemovedRecord, kPackageNames[0], 3);
    std::string text = Formatted(kPackageRemovedRecord, kPackageNames[0], 3);
    ASSERT_EQ('\n', text.back());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    ASSERT_TRUE(IsLogRecordHead(bytes, 0)) << bytes;
    EXPECT_EQ(text.substr(0, text.size() - 1) + "\r\n", bytes.substr(kHead));
}

TEST(ActivityLog, TwoMessagesWithoutLineBreakShareALine)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "shared_line");
    LogMessage(&journal, "first");
    LogMessage(&journal, "second");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    ASSERT_EQ(2 * kHead + 11, bytes.size()) << bytes;
    EXPECT_EQ("first", bytes.substr(kHead, 5));
    EXPECT_TRUE(IsLogRecordHead(bytes, kHead + 5));
    EXPECT_EQ("second", bytes.substr(2 * kHead + 5));
    EXPECT_EQ(2u, std::count(bytes.begin(), bytes.end(), '\n'));
}

TEST(ActivityLog, EmptyMessageStoresOnlyTheHead)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "empty");
    LogMessage(&journal, "%s", "");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    EXPECT_EQ(kHead, bytes.size());
    EXPECT_TRUE(IsLogRecordHead(bytes, 0));
}

TEST(ActivityLog, LongMessageIsCutTo511Characters)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "long");
    std::string message(600, 'x');
    message[510] = 'y';  // the last character kept
    message[511] = 'z';  // the first one cut
    LogMessage(&journal, "%s", message.c_str());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    ASSERT_EQ(kHead + 511, bytes.size());
    EXPECT_EQ('y', bytes.back());
}

TEST(ActivityLog, ExistingLogIsAppendedTo)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "append");
    ASSERT_TRUE(WriteWholeFile(path, "earlier\r\n"));
    EXPECT_EQ(0, AppendLogRecord(&journal, "later\n"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    EXPECT_EQ("earlier\r\n", bytes.substr(0, 9));
    EXPECT_TRUE(IsLogRecordHead(bytes, 9));
    EXPECT_EQ("later\r\n", bytes.substr(9 + kHead));
}

TEST(ActivityLog, MissingDirectoryLosesTheRecordQuietly)
{
    RunJournal journal;
    StartJournal(&journal, "C:\\no such folder\\install_log.txt");
    SetLastError(1234);
    EXPECT_EQ(-1, AppendLogRecord(&journal, "lost\n"));
    EXPECT_EQ(0, LogMessage(&journal, "lost too\n"));
    EXPECT_EQ(1234u, GetLastError()) << "logging must not change the caller's last error";
    EXPECT_FALSE(DirectoryExists("C:\\no such folder"));
}

TEST(ActivityLog, LoggingKeepsTheCallersLastError)
{
    RunJournal journal;
    LogPathForTest(&journal, "last_error");
    SetLastError(ERROR_FILE_NOT_FOUND);
    LogMessage(&journal, kPackageNotRemovedRecord, -536870347);
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(ActivityLog, TextModeStoresEachLineEndAsCrLfAndCutsWhereTheBufferEnds)
{
    struct Case {
        const char* text;
        size_t outSize;
        std::string stored;
    };
    // As the C runtime's text mode: every "\n" gets a CR, one already there or not.
    const Case cases[] = {
        {"a\nb\n", 16, "a\r\nb\r\n"}, {"a\r\nb", 16, "a\r\r\nb"}, {"", 16, ""},
        {"abc", 2, "ab"},             {"a\n", 2, "a"},           {"\n\n", 4, "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        char out[16];
        size_t length = ToTextModeBytes(c.text, out, c.outSize);
        EXPECT_EQ(c.stored, std::string(out, length)) << testing::PrintToString(std::string(c.text));
    }
}

namespace {

// The local time a stamp names, as the log's reader counts it.
long long StampedAt(const std::string& stamp)
{
    std::vector<LogRecord> records;
    EXPECT_TRUE(ParseLogRecords(stamp + "######\r\nx\r\n", &records)) << stamp;
    return records.empty() ? -1 : records[0].localMs;
}

}  // namespace

// The records' times are checked against the process's life by the whole date and time: a run
// across midnight (or the year's end) is in order, and a record of the same time of day on
// another day is not within the run.
TEST(ActivityLog, RecordTimesAreComparedAsWholeDatesAndTimes)
{
    const struct {
        const char* label;
        const char* began;
        const char* ended;
        std::vector<std::string> stamps;
        std::vector<std::string> faults;
    } cases[] = {
        {"across midnight", "2025-06-14 23:59:59.500", "2025-06-15 00:00:00.700",
         {"2025-06-14 23:59:59.500", "2025-06-14 23:59:59.999", "2025-06-15 00:00:00.000",
          "2025-06-15 00:00:00.700"},
         {}},
        {"across the year's end", "2025-12-31 23:59:58.000", "2026-01-01 00:00:01.000",
         {"2025-12-31 23:59:59.900", "2026-01-01 00:00:00.100"}, {}},
        {"after the end, past midnight", "2025-06-14 23:59:59.500", "2025-06-15 00:00:00.700",
         {"2025-06-15 00:00:00.701"}, {"2025-06-15 00:00:00.701: after the process ended"}},
        {"before the start, before midnight", "2025-06-14 23:59:59.500", "2025-06-15 00:00:00.700",
         {"2025-06-14 23:59:59.499"}, {"2025-06-14 23:59:59.499: before the process began"}},
        {"out of order across midnight", "2025-06-14 23:59:59.500", "2025-06-15 00:00:00.700",
         {"2025-06-15 00:00:00.100", "2025-06-14 23:59:59.900"},
         {"2025-06-14 23:59:59.900: before the record ahead of it, 2025-06-15 00:00:00.100"}},
        {"same time of day, the day before", "2025-06-15 12:00:00.000", "2025-06-15 12:00:02.000",
         {"2025-06-14 12:00:01.000"}, {"2025-06-14 12:00:01.000: before the process began"}},
        {"same time of day, the day after", "2025-06-15 12:00:00.000", "2025-06-15 12:00:02.000",
         {"2025-06-16 12:00:01.000"}, {"2025-06-16 12:00:01.000: after the process ended"}},
        {"no such day", "2025-02-28 23:59:59.000", "2025-03-01 00:00:01.000",
         {"2025-02-29 00:00:00.000"}, {"2025-02-29 00:00:00.000: no date and time"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<LogRecord> records;
        for (const std::string& stamp : c.stamps) {
            std::vector<LogRecord> one;
            ASSERT_TRUE(ParseLogRecords(stamp + "######\r\nx\r\n", &one));
            ASSERT_EQ(1u, one.size());
            records.push_back(one[0]);
        }
        EXPECT_EQ(c.faults, RecordTimeFaults(StampedAt(c.began), StampedAt(c.ended), records));
    }
}

// The system's times of a process are UTC, the stamps local: both meet in the local time, cut to
// whole milliseconds.
TEST(ActivityLog, SystemTimeMeetsTheStampInLocalTime)
{
    SYSTEMTIME local = {};
    local.wYear = 2025; local.wMonth = 6; local.wDay = 14;
    local.wHour = 23; local.wMinute = 59; local.wSecond = 59; local.wMilliseconds = 999;
    FILETIME localTime, system;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    // Today's bias, as LocalMs takes it.
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &system));
    ULARGE_INTEGER later;
    later.LowPart = system.dwLowDateTime;
    later.HighPart = system.dwHighDateTime;
    later.QuadPart += 9999;  // under a millisecond more: the same stamp
    FILETIME withFraction = {later.LowPart, later.HighPart};
    EXPECT_EQ(StampedAt("2025-06-14 23:59:59.999"), LocalMs(system));
    EXPECT_EQ(StampedAt("2025-06-14 23:59:59.999"), LocalMs(withFraction));
    later.QuadPart += 1;
    FILETIME nextMs = {later.LowPart, later.HighPart};
    EXPECT_EQ(StampedAt("2025-06-15 00:00:00.000"), LocalMs(nextMs));
}

// The host makes the links before the program starts (tests/core/make_links.sh).
MACHINE_POLICY("LogLinkSafety", "setup:links");

// The host set-up (tests/core/make_links.sh) made C:\links\rootlink a Unix link to
// C:\links\outside, and in C:\links\logdir a link named install_log.txt to a .bat elsewhere, a
// link to a file that is not there, and a hard link to a file elsewhere. No record goes through
// any of them, and losing them changes nothing for the caller; a plain log in the same folder
// still takes its record. (Wine 8 opens a Unix link as its target even when asked for the link
// itself: there the final path shows where the open arrived; Windows opens the link as itself.)
TEST(LogLinkSafety, NoRecordIsWrittenThroughALink)
{
    DWORD attributes = GetFileAttributesA("C:\\links\\rootlink");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attributes;
    struct Case {
        const char* label;
        const char* logPath;
        const char* elsewhere;    // the file the link leads to
        const char* bytesBefore;  // its bytes, or null when it must stay absent
    };
    const Case cases[] = {
        {"log's folder a link", "C:\\links\\rootlink\\install_log.txt", "C:\\links\\outside\\install_log.txt",
         nullptr},
        {"a link above the log's folder", "C:\\links\\rootlink\\sub\\install_log.txt",
         "C:\\links\\outside\\sub\\install_log.txt", nullptr},
        {"log a link to a file", "C:\\links\\logdir\\install_log.txt", "C:\\links\\log_targets\\startup.bat",
         "echo started\r\n"},
        {"log a link to no file", "C:\\links\\logdir\\dangling_log.txt", "C:\\links\\log_targets\\created.bat",
         nullptr},
        {"log a hard link", "C:\\links\\logdir\\hard_log.txt", "C:\\links\\log_targets\\hard.txt", "hard\r\n"},
    };
    RunJournal journal;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StartJournal(&journal, c.logPath);
        SetLastError(1234);
        int appended = AppendLogRecord(&journal, "planted\n");
        DWORD errorAfterAppend = GetLastError();
        SetLastError(1234);
        int logged = LogMessage(&journal, "planted too\n");
        DWORD errorAfterLog = GetLastError();
        EXPECT_EQ(-1, appended);
        EXPECT_EQ(0, logged);
        EXPECT_EQ(1234u, errorAfterAppend);
        EXPECT_EQ(1234u, errorAfterLog);
        std::string bytes;
        if (c.bytesBefore) {
            ASSERT_TRUE(ReadWholeFile(c.elsewhere, &bytes));
            EXPECT_EQ(c.bytesBefore, bytes);
        } else {
            EXPECT_FALSE(FileExists(c.elsewhere));
        }
    }
    const char plain[] = "C:\\links\\logdir\\plain_log.txt";
    StartJournal(&journal, plain);
    EXPECT_EQ(0, AppendLogRecord(&journal, "kept\n"));
    EXPECT_EQ((std::vector<std::string>{"kept\n"}), LogRecordTexts(plain));
}

// ---- what the log cannot take ----

namespace {

// The records the journal's log refused, as kept for the run's end.
std::vector<std::string> KeptRefusals(RunJournal* journal)
{
    std::vector<std::string> texts;
    for (LONG slot = 0; slot < RefusedRecordCount(journal) && slot < kKeptRefusedRecords; ++slot)
        texts.push_back(journal->refused.kept[slot]);
    return texts;
}

}  // namespace

MACHINE_POLICY("LogRefusals", "prefix:shared");

// Any user may read the log, and a program that holds it open without write sharing makes every
// record's open fail. The run goes on, the log keeps what it had, and each refused record is
// counted and kept for the run's end; once the reader lets go, records land again.
TEST(LogRefusals, LogHeldWithoutWriteSharingRefusesAndKeepsTheRecords)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "held_by_a_reader");
    LogMessage(&journal, "before\n");
    std::string bytesBefore;
    ASSERT_TRUE(ReadWholeFile(path, &bytesBefore));
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);

    SetLastError(1234);
    EXPECT_EQ(-1, AppendLogRecord(&journal, "refused one\n"));
    LogMessage(&journal, "refused %s\n", "two");
    EXPECT_EQ(1234u, GetLastError());
    CloseHandle(reader);
    LogMessage(&journal, "after\n");

    EXPECT_EQ(2, RefusedRecordCount(&journal));
    EXPECT_EQ((std::vector<std::string>{"refused one\n", "refused two\n"}), KeptRefusals(&journal));
    EXPECT_EQ((std::vector<std::string>{"before\n", "after\n"}), LogRecordTexts(path));
}

// A user may take a batch oplock on the log and never acknowledge its break (Wine has no
// oplocks: oplock_model plays Windows' answer). The record's open completes at once, the open
// the break answered is closed again, and the record is refused and kept, not waited for.
TEST(LogRefusals, OplockOnTheLogRefusesTheRecordAtOnce)
{
    RunJournal journal;
    std::string path = LogPathForTest(&journal, "oplocked_log");
    LogMessage(&journal, "before\n");
    ASSERT_TRUE(HoldOplocks({L"oplocked_log.txt"}, 5000)) << "no import of NtCreateFile to model";

    EXPECT_EQ(-1, AppendLogRecord(&journal, "under the oplock\n"));
    LONG oplocked = OplockedOpens(), waited = WaitedOpens();
    ReleaseOplocks();

    EXPECT_GE(oplocked, 1) << "the model never met the log's open";
    EXPECT_EQ(0, waited) << "the log's open waited for the oplock's break";
    EXPECT_EQ((std::vector<std::string>{"under the oplock\n"}), KeptRefusals(&journal));
    EXPECT_EQ((std::vector<std::string>{"before\n"}), LogRecordTexts(path));
}

// More refusals than are kept: every one is counted, the first ones kept whole. Records lost
// while the log's folder is not there at all are no refusal: the log is not there to take them.
TEST(LogRefusals, EveryRefusalIsCountedTheFirstOnesKept)
{
    RunJournal journal;
    StartJournal(&journal, "C:\\no such folder\\install_log.txt");
    LogMessage(&journal, "no log to take it\n");
    EXPECT_EQ(0, RefusedRecordCount(&journal));
    // A journal whose records go nowhere by design refuses nothing either.
    StartJournal(&journal, "");
    LogMessage(&journal, "nowhere\n");
    EXPECT_EQ(0, RefusedRecordCount(&journal));

    std::string path = LogPathForTest(&journal, "refused_many");
    LogMessage(&journal, "before\n");
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    for (int record = 0; record < kKeptRefusedRecords + 5; ++record) LogMessage(&journal, "lost %d\n", record);
    CloseHandle(reader);
    EXPECT_EQ(kKeptRefusedRecords + 5, RefusedRecordCount(&journal));
    EXPECT_STREQ("lost 0\n", journal.refused.kept[0]);
    EXPECT_STREQ(Formatted("lost %d\n", (int)(kKeptRefusedRecords - 1)).c_str(),
                 journal.refused.kept[kKeptRefusedRecords - 1]);
}
