// Activity log: the one door for every diagnostic record.
//   LogMessage(journal, format, ...)
//                            formats (cut at 511 characters) and appends one record to the
//                            journal's log (core/run_journal.h); returns 0
//   LogFailure(journal, format, ...)
//                            the same for a record that says something was left or went wrong:
//                            it is also kept for the run's outcome (core/run_outcome.h)
//   AppendLogRecord(journal, text)
//                            appends one record to journal->logPath; 0, or -1 when not written
//   FormatLogRecord(...)     the record's bytes before text-mode translation, for a given time
//   ToTextModeBytes(text, out, outSize)
//                            the bytes text mode stores for text (each "\n" as CR LF), cut
//                            where out is full; their count
//   RefusedRecords           what the log could not take (while its folder is there): how many
//                            records, and the first kKeptRefusedRecords of them as formatted,
//                            for the end of the run; the journal's `refused`
//   RefusedRecordCount(journal)
//                            how many records the journal's log has refused so far
//   KeepRecordText(kept, slots, slot, text)
//                            text into slot of a table of kept records, cut to a record's size;
//                            a slot past the table's end keeps nothing (the refused records'
//                            and the run outcome's failure records both keep theirs so)
// The log is written only into the file its fixed path names, never through a link, and no
// record waits for a lock a user holds on it: a record the log cannot take is kept here instead.
// Neither call changes the caller's last-error value.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdio.h>

enum { kLogMessageSize = 512, kLogRecordSize = 1024 };
enum { kKeptRefusedRecords = 16 };

struct RefusedRecords {
    volatile LONG count;
    char kept[kKeptRefusedRecords][kLogMessageSize];
};

struct RunJournal;

int LogMessage(RunJournal* journal, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
int LogFailure(RunJournal* journal, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
int AppendLogRecord(RunJournal* journal, const char* text);
void FormatLogRecord(char* record, size_t recordSize, const SYSTEMTIME* time, const char* text);
size_t ToTextModeBytes(const char* text, char* out, size_t outSize);
LONG RefusedRecordCount(RunJournal* journal);
void KeepRecordText(char (*kept)[kLogMessageSize], LONG slots, LONG slot, const char* text);
