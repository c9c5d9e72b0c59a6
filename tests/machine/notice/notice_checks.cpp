#include "notice_checks.h"

#include <gtest/gtest.h>

#include "planted_notice_reader.h"
#include "test_support.h"

const char kNoticeSeenAndAcknowledged[] = "opened=created command=1 ack=1 acked=1";

// The reader ends once it has seen the run's command; a minute leaves room for its qemu start.
static const DWORD kReaderEndBoundMs = 60000;

std::string ReaderReportOnceEnded(ChildProcess& reader)
{
    EXPECT_TRUE(reader.Started()) << "this scenario's machine has no notice reader";
    EXPECT_TRUE(reader.WaitForEnd(kReaderEndBoundMs)) << reader.Describe();
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(kNoticeReaderReport, &bytes)) << reader.Describe();
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    return bytes;
}
