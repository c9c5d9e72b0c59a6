// The activity log as stored: each record's head and text in text mode, appends, the cut at 511
// characters, and a log that cannot be written, none of it touching the caller's last error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/activity_log.h"
#include "core/install_paths.h"
#include "driver/driver_packages.h"
#include "install_log.h"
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
    std::string path = LogPathForTest("text_mode");
    LogMessage(kPackageRemovedRecord, "Tarveqwlan650", 3);
    std::string text = Formatted(kPackageRemovedRecord, "Tarveqwlan650", 3);
    ASSERT_EQ('\n', text.back());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    ASSERT_TRUE(IsLogRecordHead(bytes, 0)) << bytes;
    EXPECT_EQ(text.substr(0, text.size() - 1) + "\r\n", bytes.substr(kHead));
}

TEST(ActivityLog, TwoMessagesWithoutLineBreakShareALine)
{
    std::string path = LogPathForTest("shared_line");
    LogMessage("first");
    LogMessage("second");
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
    std::string path = LogPathForTest("empty");
    LogMessage("%s", "");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    EXPECT_EQ(kHead, bytes.size());
    EXPECT_TRUE(IsLogRecordHead(bytes, 0));
}

TEST(ActivityLog, LongMessageIsCutTo511Characters)
{
    std::string path = LogPathForTest("long");
    std::string message(600, 'x');
    message[510] = 'y';  // the last character kept
    message[511] = 'z';  // the first one cut
    LogMessage("%s", message.c_str());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    ASSERT_EQ(kHead + 511, bytes.size());
    EXPECT_EQ('y', bytes.back());
}

TEST(ActivityLog, ExistingLogIsAppendedTo)
{
    std::string path = LogPathForTest("append");
    ASSERT_TRUE(WriteWholeFile(path, "earlier\r\n"));
    EXPECT_EQ(0, AppendLogRecord("later\n"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    EXPECT_EQ("earlier\r\n", bytes.substr(0, 9));
    EXPECT_TRUE(IsLogRecordHead(bytes, 9));
    EXPECT_EQ("later\r\n", bytes.substr(9 + kHead));
}

TEST(ActivityLog, MissingDirectoryLosesTheRecordQuietly)
{
    snprintf(gInstallPaths.logPath, sizeof gInstallPaths.logPath, "%s",
             "C:\\no such folder\\install_log.txt");
    SetLastError(1234);
    EXPECT_EQ(-1, AppendLogRecord("lost\n"));
    EXPECT_EQ(0, LogMessage("lost too\n"));
    EXPECT_EQ(1234u, GetLastError()) << "logging must not change the caller's last error";
    EXPECT_FALSE(DirectoryExists("C:\\no such folder"));
}

TEST(ActivityLog, LoggingKeepsTheCallersLastError)
{
    LogPathForTest("last_error");
    SetLastError(ERROR_FILE_NOT_FOUND);
    LogMessage(kPackageNotRemovedRecord, -536870347);
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}
