// The run's outcome: what each stage removed and what it left, counted as the run goes, with
// the records that said something went wrong, reported once at the end of every run in the
// Application event log (the install log goes with the install directory two seconds later).
//   OutcomeCount, CountOutcome(journal, kind)
//                              one more of a kind (services stopped, files left, ...) in the
//                              journal's outcome (core/run_journal.h)
//   RunOutcome                 the counts, the failure records (how many, the first
//                              kKeptFailureRecords as formatted), whether a restart is needed
//   KeepFailureRecord(journal, text)
//                              one more failure record (LogFailure's part)
//   OutcomeFile, ReadOutcomeFile(path, &outcome), WriteOutcomeFile(path, outcome)
//                              the native helper's outcome, written beside its image as it ends
//                              and added to this process's by the uninstaller: kOutcomeFileName
//   AddOutcome(journal, outcome)
//                              another process's outcome added to the journal's
//   OutcomeIsClean(outcome, refusedRecords)
//                              nothing was left and nothing went wrong: the event's type
//   FormatOutcomeStrings(outcome, refusedRecords, strings, count, text, textSize)
//                              the event's strings, in order: the summary, the records the log
//                              refused, the restart line, each kept failure record, and how many
//                              more there were; their number
//   ReportRunOutcome(journal, calls, boundMs)
//                              the journal's outcome as the event, on a thread of its own within
//                              boundMs
//   RunOutcomeCalls            the event log's calls, replaceable so that a test can watch them;
//                              kSystemRunOutcomeCalls the real ones
//   kRunOutcome...             the event's source, IDs and string formats
#pragma once
#include <windows.h>
#include <stddef.h>

#include "core/activity_log.h"

enum OutcomeCount {
    kServicesStopped,
    kServicesDeleted,
    kFilesDeleted,
    kFilesLeft,
    kDevicesRemoved,
    kDevicesLeft,
    kPackagesRemoved,
    kPackagesLeft,
    kRegistryEntriesDeleted,
    kRestartsNeeded,
    kOutcomeCountKinds
};

enum { kKeptFailureRecords = 16 };

struct RunOutcome {
    volatile LONG counts[kOutcomeCountKinds];
    volatile LONG failureRecords;
    char keptFailures[kKeptFailureRecords][kLogMessageSize];
};

// The source is the package's name in the list of installed programs, the uninstall entry's.
constexpr char kRunOutcomeSource[] = "TARVEQ5830";
constexpr DWORD kRunOutcomeCleanEventId = 1000;   // information: nothing left, nothing failed
constexpr DWORD kRunOutcomeWarningEventId = 1001;  // warning: something was left or failed
constexpr char kRunOutcomeSummaryFormat[] =
    "Services: %ld stopped, %ld deleted. Files: %ld deleted, %ld left. Device nodes: %ld removed, "
    "%ld left. Driver packages: %ld removed, %ld left. Registry entries: %ld deleted.";
constexpr char kRunOutcomeRefusedFormat[] = "Records the install log could not take: %ld.";
constexpr char kRunOutcomeRestartText[] = "A restart is needed to finish removing the adapters.";
constexpr char kRunOutcomeNoRestartText[] = "No restart is needed.";
constexpr char kRunOutcomeMoreFailuresFormat[] = "And %ld more failure records.";
constexpr char kOutcomeFileName[] = "outcome.bin";

// The helper's outcome as it crosses to the uninstaller: the same on both bitnesses.
struct OutcomeFile {
    DWORD magic;
    LONG counts[kOutcomeCountKinds];
    LONG failureRecords;
    char keptFailures[kKeptFailureRecords][kLogMessageSize];
};
constexpr DWORD kOutcomeFileMagic = 0x4F515654;  // "TVQO"

enum { kMaxOutcomeStrings = 4 + kKeptFailureRecords };

struct RunOutcomeCalls {
    // As RegisterEventSourceA.
    HANDLE(WINAPI* registerEventSource)(LPCSTR server, LPCSTR source);
    // As ReportEventA.
    BOOL(WINAPI* reportEvent)(HANDLE log, WORD type, WORD category, DWORD eventId, PSID user,
                              WORD stringCount, DWORD dataSize, LPCSTR* strings, LPVOID data);
    // As DeregisterEventSource.
    BOOL(WINAPI* deregisterEventSource)(HANDLE log);
};

extern const RunOutcomeCalls kSystemRunOutcomeCalls;

struct RunJournal;

void CountOutcome(RunJournal* journal, OutcomeCount kind);
void KeepFailureRecord(RunJournal* journal, const char* text);
void AddOutcome(RunJournal* journal, const OutcomeFile* outcome);
bool WriteOutcomeFile(const char* path, const RunOutcome* outcome);
bool ReadOutcomeFile(const char* path, OutcomeFile* outcome);
bool OutcomeIsClean(const RunOutcome* outcome, LONG refusedRecords);
int FormatOutcomeStrings(const RunOutcome* outcome, LONG refusedRecords, const char** strings, int count,
                         char* text, size_t textSize);
void ReportRunOutcome(RunJournal* journal, const RunOutcomeCalls* calls, DWORD boundMs);
