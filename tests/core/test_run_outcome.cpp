// The run's outcome as its event says it: the strings and the type from the counts and the
// failure records, the helper's part added through its file, and the report itself, watched
// and made to hang, and through Wine's own event log calls.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/activity_log.h"
#include "core/run_outcome.h"
#include "machine_policy.h"
#include "test_support.h"

namespace {

using Strings = std::vector<std::string>;

RunOutcome OutcomeWith(std::initializer_list<std::pair<OutcomeCount, LONG>> counts, Strings failures)
{
    RunOutcome outcome;
    memset((void*)&outcome, 0, sizeof outcome);
    for (const auto& count : counts) outcome.counts[count.first] = count.second;
    outcome.failureRecords = (LONG)failures.size();
    for (size_t i = 0; i < failures.size() && i < kKeptFailureRecords; ++i)
        snprintf(outcome.keptFailures[i], kLogMessageSize, "%s", failures[i].c_str());
    return outcome;
}

Strings FormattedStrings(const RunOutcome& outcome, LONG refused)
{
    const char* strings[kMaxOutcomeStrings];
    char text[kMaxOutcomeStrings * kLogMessageSize];
    int count = FormatOutcomeStrings(&outcome, refused, strings, kMaxOutcomeStrings, text, sizeof text);
    return Strings(strings, strings + count);
}

}  // namespace

MACHINE_POLICY("RunOutcome", "prefix:shared");

// What the event says and its type, for the runs that matter: everything removed, a failure,
// a node left, records the log refused, a restart, and more failures than are kept.
TEST(RunOutcome, StringsAndTypeSayWhatTheRunDidAndLeft)
{
    const std::string summary = Formatted(kRunOutcomeSummaryFormat, 3l, 3l, 21l, 1l, 4l, 0l, 3l, 0l, 2l);
    const struct {
        const char* label;
        RunOutcome outcome;
        LONG refused;
        bool clean;
        Strings strings;
    } cases[] = {
        {"everything removed (the running image left for the remover)",
         OutcomeWith({{kServicesStopped, 3}, {kServicesDeleted, 3}, {kFilesDeleted, 21}, {kFilesLeft, 1},
                      {kDevicesRemoved, 4}, {kPackagesRemoved, 3}, {kRegistryEntriesDeleted, 2}}, {}),
         0, true, {summary, Formatted(kRunOutcomeRefusedFormat, 0l), kRunOutcomeNoRestartText}},
        {"a failure record",
         OutcomeWith({{kServicesStopped, 3}, {kServicesDeleted, 3}, {kFilesDeleted, 21}, {kFilesLeft, 1},
                      {kDevicesRemoved, 4}, {kPackagesRemoved, 3}, {kRegistryEntriesDeleted, 2}},
                     {"Command did not end in time and was stopped: sc delete Pellorin >nul\n"}),
         0, false,
         {summary, Formatted(kRunOutcomeRefusedFormat, 0l), kRunOutcomeNoRestartText,
          "Command did not end in time and was stopped: sc delete Pellorin >nul\n"}},
        {"a node left", OutcomeWith({{kDevicesLeft, 1}}, {}), 0, false,
         {Formatted(kRunOutcomeSummaryFormat, 0l, 0l, 0l, 0l, 0l, 1l, 0l, 0l, 0l),
          Formatted(kRunOutcomeRefusedFormat, 0l), kRunOutcomeNoRestartText}},
        {"records the log refused", OutcomeWith({}, {}), 7, false,
         {Formatted(kRunOutcomeSummaryFormat, 0l, 0l, 0l, 0l, 0l, 0l, 0l, 0l, 0l),
          Formatted(kRunOutcomeRefusedFormat, 7l), kRunOutcomeNoRestartText}},
        {"a restart needed", OutcomeWith({{kDevicesRemoved, 1}, {kRestartsNeeded, 1}}, {}), 0, false,
         {Formatted(kRunOutcomeSummaryFormat, 0l, 0l, 0l, 0l, 1l, 0l, 0l, 0l, 0l),
          Formatted(kRunOutcomeRefusedFormat, 0l), kRunOutcomeRestartText}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.clean, OutcomeIsClean(&c.outcome, c.refused)) << c.label;
        EXPECT_EQ(c.strings, FormattedStrings(c.outcome, c.refused)) << c.label;
    }

    Strings many;
    for (int i = 0; i < kKeptFailureRecords + 3; ++i) many.push_back(Formatted("failure %d\n", i));
    RunOutcome crowded = OutcomeWith({}, many);
    Strings strings = FormattedStrings(crowded, 0);
    ASSERT_EQ((size_t)(3 + kKeptFailureRecords + 1), strings.size());
    EXPECT_EQ("failure 0\n", strings[3]);
    EXPECT_EQ(Formatted(kRunOutcomeMoreFailuresFormat, 3l), strings.back());
    // Strings that do not fit the text are left out whole, never cut.
    const char* few[kMaxOutcomeStrings];
    char small[kMaxOutcomeStrings * kLogMessageSize];
    const size_t room = strings[0].size() + 1 + strings[1].size() + 1 + 3;
    int fitted = FormatOutcomeStrings(&crowded, 0, few, kMaxOutcomeStrings, small, room);
    ASSERT_EQ(2, fitted);
    EXPECT_EQ(strings[1], few[1]);
}

// The helper's counts and failures cross in its file and are added to this process's; a file
// of another shape adds nothing.
TEST(RunOutcome, HelperOutcomeFileIsAddedToTheRunsOwn)
{
    ASSERT_TRUE(MakeDirectories("C:\\tests"));
    const std::string path = "C:\\tests\\helper_outcome.bin";
    DeleteFileA(path.c_str());
    RunOutcome helper = OutcomeWith({{kDevicesRemoved, 4}, {kPackagesRemoved, 3}}, {"CallClassInstaller(REMOVE)2\n"});
    ASSERT_TRUE(WriteOutcomeFile(path.c_str(), &helper));
    RunJournal journal;
    StartJournal(&journal, "");
    CountOutcome(&journal, kDevicesRemoved);
    KeepFailureRecord(&journal, "earlier\n");

    OutcomeFile read;
    ASSERT_TRUE(ReadOutcomeFile(path.c_str(), &read));
    AddOutcome(&journal, &read);

    EXPECT_EQ(5, journal.outcome.counts[kDevicesRemoved]);
    EXPECT_EQ(3, journal.outcome.counts[kPackagesRemoved]);
    ASSERT_EQ(2, journal.outcome.failureRecords);
    EXPECT_STREQ("earlier\n", journal.outcome.keptFailures[0]);
    EXPECT_STREQ("CallClassInstaller(REMOVE)2\n", journal.outcome.keptFailures[1]);
    ASSERT_TRUE(WriteWholeFile(path, "not an outcome"));
    EXPECT_FALSE(ReadOutcomeFile(path.c_str(), &read));
    DeleteFileA(path.c_str());
}

namespace {

struct ReportWatch {
    int registered = 0, deregistered = 0;
    WORD type = 0;
    DWORD eventId = 0;
    Strings strings;
    DWORD hangMs = 0;
} gReport;

HANDLE WINAPI WatchedRegister(LPCSTR server, LPCSTR source)
{
    ++gReport.registered;
    return server == NULL && strcmp(source, kRunOutcomeSource) == 0 ? (HANDLE)0x1234 : NULL;
}

BOOL WINAPI WatchedReport(HANDLE log, WORD type, WORD, DWORD eventId, PSID, WORD count, DWORD, LPCSTR* strings,
                          LPVOID)
{
    if (gReport.hangMs) Sleep(gReport.hangMs);
    gReport.type = log == (HANDLE)0x1234 ? type : 0;
    gReport.eventId = eventId;
    gReport.strings.assign(strings, strings + count);
    return TRUE;
}

BOOL WINAPI WatchedDeregister(HANDLE)
{
    ++gReport.deregistered;
    return TRUE;
}

const RunOutcomeCalls kWatchedCalls = {WatchedRegister, WatchedReport, WatchedDeregister};

}  // namespace

// One event under the product's source, of the type and with the strings the outcome gives; and
// an event log that never answers costs the run no more than the bound.
TEST(RunOutcome, ReportIsOneEventWithinItsBound)
{
    RunJournal journal;
    StartJournal(&journal, "");
    for (bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "clean" : "a failure");
        CountOutcome(&journal, kFilesDeleted);
        if (!clean) KeepFailureRecord(&journal, "went wrong\n");
        gReport = ReportWatch();
        ReportRunOutcome(&journal, &kWatchedCalls, 10000);
        EXPECT_EQ(1, gReport.registered);
        EXPECT_EQ(1, gReport.deregistered);
        EXPECT_EQ(clean ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_WARNING_TYPE, gReport.type);
        EXPECT_EQ(clean ? kRunOutcomeCleanEventId : kRunOutcomeWarningEventId, gReport.eventId);
        EXPECT_EQ(FormattedStrings(journal.outcome, RefusedRecordCount(&journal)), gReport.strings);
    }

    gReport = ReportWatch();
    gReport.hangMs = 60000;
    const DWORD start = GetTickCount();
    ReportRunOutcome(&journal, &kWatchedCalls, 500);
    EXPECT_LT(GetTickCount() - start, 30000u) << "the report waited for an event log that never answered";
}

namespace {

BOOL gSystemAnswer = FALSE;
int gSystemReports = 0;

BOOL WINAPI ForwardedReport(HANDLE log, WORD type, WORD category, DWORD eventId, PSID user, WORD count,
                            DWORD dataSize, LPCSTR* strings, LPVOID data)
{
    ++gSystemReports;
    gSystemAnswer = ReportEventA(log, type, category, eventId, user, count, dataSize, strings, data);
    return gSystemAnswer;
}

const RunOutcomeCalls kForwardedCalls = {RegisterEventSourceA, ForwardedReport, DeregisterEventSource};

}  // namespace

// The system's own calls take the event under the product's source (Wine's are a stub that
// prints the strings on its eventlog channel, and answers that it took them).
TEST(RunOutcome, SystemEventLogTakesTheReport)
{
    gSystemReports = 0;
    ReportRunOutcome(JournalNowhere(), &kForwardedCalls, 10000);
    EXPECT_EQ(1, gSystemReports) << "no event source was registered";
    EXPECT_TRUE(gSystemAnswer) << "ReportEventA refused the event";
}
