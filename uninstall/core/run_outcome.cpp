// The run's outcome: counted by the stages as they go, reported once at the end. Whoever runs
// the uninstaller through a fleet tool sees exit code 0 whatever happened, and two seconds
// later the install log is gone with the install directory: the event is what stays.
#include "core/run_outcome.h"

#include "core/protected_folder.h"
#include "core/run_journal.h"

#include <stdio.h>
#include <string.h>

const RunOutcomeCalls kSystemRunOutcomeCalls = {
    .registerEventSource = RegisterEventSourceA,
    .reportEvent = ReportEventA,
    .deregisterEventSource = DeregisterEventSource,
};

void CountOutcome(RunJournal* journal, OutcomeCount kind)
{
    InterlockedIncrement(&journal->outcome.counts[kind]);
}

static void KeepText(RunOutcome* outcome, LONG slot, const char* text)
{
    KeepRecordText(outcome->keptFailures, kKeptFailureRecords, slot, text);
}

void KeepFailureRecord(RunJournal* journal, const char* text)
{
    // Past a bound two threads may record at once: each takes its own slot.
    RunOutcome* ours = &journal->outcome;
    KeepText(ours, InterlockedIncrement(&ours->failureRecords) - 1, text);
}

void AddOutcome(RunJournal* journal, const OutcomeFile* outcome)
{
    RunOutcome* ours = &journal->outcome;
    for (int kind = 0; kind < kOutcomeCountKinds; ++kind)
        if (outcome->counts[kind] > 0) InterlockedExchangeAdd(&ours->counts[kind], outcome->counts[kind]);
    LONG theirs = outcome->failureRecords < 0 ? 0 : outcome->failureRecords;
    for (LONG record = 0; record < theirs; ++record) {
        LONG slot = InterlockedIncrement(&ours->failureRecords) - 1;
        if (record < kKeptFailureRecords) {
            char text[kLogMessageSize];
            memcpy(text, outcome->keptFailures[record], sizeof text);
            text[sizeof text - 1] = '\0';
            KeepText(ours, slot, text);
        }
    }
}

bool WriteOutcomeFile(const char* path, const RunOutcome* outcome)
{
    OutcomeFile file;
    memset(&file, 0, sizeof file);
    file.magic = kOutcomeFileMagic;
    for (int kind = 0; kind < kOutcomeCountKinds; ++kind) file.counts[kind] = outcome->counts[kind];
    file.failureRecords = outcome->failureRecords;
    memcpy(file.keptFailures, (const void*)outcome->keptFailures, sizeof file.keptFailures);
    return WriteNewFile(path, &file, sizeof file);
}

bool ReadOutcomeFile(const char* path, OutcomeFile* outcome)
{
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD read = 0;
    bool ok = ReadFile(handle, outcome, sizeof *outcome, &read, NULL) && read == sizeof *outcome &&
              outcome->magic == kOutcomeFileMagic;
    CloseHandle(handle);
    return ok;
}

// Files the clean-up leaves (a program's image still running, the ".log" files it spares) are
// no failure: the remover takes them after the exit. A node or package left is.
bool OutcomeIsClean(const RunOutcome* outcome, LONG refusedRecords)
{
    return outcome->failureRecords == 0 && refusedRecords == 0 && outcome->counts[kDevicesLeft] == 0 &&
           outcome->counts[kPackagesLeft] == 0 && outcome->counts[kRestartsNeeded] == 0;
}

// One string into the shared text; false when it does not fit (the string is then not added).
static bool AddString(const char** strings, int* used, int count, char* text, size_t textSize, size_t* at,
                      int length)
{
    if (length < 0 || *used >= count || *at + (size_t)length >= textSize) return false;
    strings[(*used)++] = text + *at;
    *at += (size_t)length + 1;
    return true;
}

int FormatOutcomeStrings(const RunOutcome* outcome, LONG refusedRecords, const char** strings, int count,
                         char* text, size_t textSize)
{
    int used = 0;
    size_t at = 0;
    const volatile LONG* c = outcome->counts;
    AddString(strings, &used, count, text, textSize, &at,
              snprintf(text + at, textSize - at, kRunOutcomeSummaryFormat, c[kServicesStopped], c[kServicesDeleted],
                       c[kFilesDeleted], c[kFilesLeft], c[kDevicesRemoved], c[kDevicesLeft], c[kPackagesRemoved],
                       c[kPackagesLeft], c[kRegistryEntriesDeleted]));
    AddString(strings, &used, count, text, textSize, &at,
              snprintf(text + at, textSize - at, kRunOutcomeRefusedFormat, refusedRecords));
    AddString(strings, &used, count, text, textSize, &at,
              snprintf(text + at, textSize - at, "%s",
                       c[kRestartsNeeded] > 0 ? kRunOutcomeRestartText : kRunOutcomeNoRestartText));
    LONG failures = outcome->failureRecords;
    LONG kept = failures < (LONG)kKeptFailureRecords ? failures : (LONG)kKeptFailureRecords;
    for (LONG record = 0; record < kept; ++record)
        AddString(strings, &used, count, text, textSize, &at,
                  snprintf(text + at, textSize - at, "%s", outcome->keptFailures[record]));
    if (failures > kept)
        AddString(strings, &used, count, text, textSize, &at,
                  snprintf(text + at, textSize - at, kRunOutcomeMoreFailuresFormat, failures - kept));
    return used;
}

// What the report's thread is handed. It outlives a report past its bound: the thread may go on
// after the run has ended its wait, so the record is the caller's for the process's life.
struct OutcomeReport {
    RunJournal* journal;
    const RunOutcomeCalls* calls;
    const char* strings[kMaxOutcomeStrings];
    char text[kMaxOutcomeStrings * kLogMessageSize];
};

static DWORD WINAPI ReportOutcomeStage(void* argument)
{
    OutcomeReport* report = (OutcomeReport*)argument;
    const RunOutcomeCalls* calls = report->calls;
    const RunOutcome* outcome = &report->journal->outcome;
    LONG refused = RefusedRecordCount(report->journal);
    int count = FormatOutcomeStrings(outcome, refused, report->strings, kMaxOutcomeStrings, report->text,
                                     sizeof report->text);
    bool clean = OutcomeIsClean(outcome, refused);
    HANDLE log = calls->registerEventSource(NULL, kRunOutcomeSource);
    if (!log) return 1;
    WORD type = clean ? (WORD)EVENTLOG_INFORMATION_TYPE : (WORD)EVENTLOG_WARNING_TYPE;
    BOOL reported = calls->reportEvent(log, type, 0,
                                       clean ? (DWORD)kRunOutcomeCleanEventId : (DWORD)kRunOutcomeWarningEventId, NULL,
                                       (WORD)count, 0, report->strings, NULL);
    calls->deregisterEventSource(log);
    return reported ? 0 : 1;
}

void ReportRunOutcome(RunJournal* journal, const RunOutcomeCalls* calls, DWORD boundMs)
{
    // One report per process: the run ends right after it, past its bound or not.
    static OutcomeReport report;
    report.journal = journal;
    report.calls = calls;
    // The event log is a service: a call to it may wait on it, and the run's end must not.
    HANDLE thread = CreateThread(NULL, 0, ReportOutcomeStage, &report, 0, NULL);
    if (!thread) return;
    WaitForSingleObject(thread, boundMs);
    CloseHandle(thread);
}
