// The run's journal: where a process's records go and what it tallies as it goes, handed to
// every call that records, as every other call the run makes is handed its calls.
//   RunJournal                 the install log's path, what the log refused, the run's outcome
//   StartJournal(journal, logPath)
//                              an empty journal that writes into logPath; "" for one whose
//                              records go nowhere (the remover's: the log is what it removes)
// The uninstaller's run keeps its one journal in the run's state; the native helper and the
// remover each keep their own, and the helper's outcome crosses to the uninstaller's in a file.
#pragma once
#include <windows.h>

#include "core/activity_log.h"
#include "core/run_outcome.h"

struct RunJournal {
    char logPath[MAX_PATH];
    RefusedRecords refused;
    RunOutcome outcome;
};

void StartJournal(RunJournal* journal, const char* logPath);
