// Activity log: one timestamped record per call, appended to the install log in text mode.
//
// The elevated run writes text into a folder a user may have made a link: reopened by path for
// every record, the log followed a junction at the install directory or above it, or a link
// named install_log.txt, and appended records (with names the user chose) wherever that led, a
// Startup folder's .bat as well as anywhere else. So each record opens the log's folder as
// itself and checks that it is the fixed folder (core/link_safe_open), opens the log relative to
// that handle, never creating through a name that is there already, and writes only into a file
// that is no link, has no other name, and is where the fixed path says. Otherwise the record is
// lost to the file, as any record the log cannot take (a user's program that holds the log open
// without write sharing, or an oplock on it), and kept in the journal for the run's end. The
// bytes are those the C runtime's "a+" text mode wrote: appended at the end, each "\n" stored
// as CR LF.
#include "core/activity_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/last_error.h"
#include "core/link_safe_open.h"
#include "core/run_journal.h"

const NtStatus kStatusObjectNameNotFound = (NtStatus)0xC0000034;
const NtStatus kStatusObjectNameCollision = (NtStatus)0xC0000035;

void FormatLogRecord(char* record, size_t recordSize, const SYSTEMTIME* time, const char* text)
{
    int used = snprintf(record, recordSize, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time->wYear,
                        time->wMonth, time->wDay, time->wHour, time->wMinute, time->wSecond,
                        time->wMilliseconds);
    if (used < 0 || (size_t)used >= recordSize) return;
    snprintf(record + used, recordSize - used, "######\n%s", text);
}

size_t ToTextModeBytes(const char* text, char* out, size_t outSize)
{
    size_t used = 0;
    for (; *text; ++text) {
        size_t needed = *text == '\n' ? 2 : 1;
        if (used + needed > outSize) break;
        if (*text == '\n') out[used++] = '\r';
        out[used++] = *text;
    }
    return used;
}

// The log at the fixed path, opened for appending as the one file that path names; NULL when
// it cannot be, with *folderMissing when its folder is not there at all.
static HANDLE OpenLogAsItself(const char* logPath, bool* folderMissing)
{
    *folderMissing = false;
    const char* lastSeparator = strrchr(logPath, '\\');
    if (lastSeparator == NULL || lastSeparator[1] == '\0') return NULL;
    char folderPath[MAX_PATH];
    size_t folderLength = (size_t)(lastSeparator - logPath);
    if (folderLength == 0 || folderLength >= sizeof folderPath) return NULL;
    memcpy(folderPath, logPath, folderLength);
    folderPath[folderLength] = '\0';
    wchar_t name[MAX_PATH];
    int nameChars =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, lastSeparator + 1, -1, name, MAX_PATH);
    if (nameChars <= 1) return NULL;

    HANDLE folder;
    int opened = OpenFixedFolder(folderPath, FILE_TRAVERSE, &folder);
    *folderMissing = opened == kFolderMissing;
    if (opened != kFolderOpened) {
        if (folder) CloseHandle(folder);
        return NULL;
    }
    // Open, else create a new one: a create that may open (FILE_OPEN_IF) would, on Wine, follow
    // a dangling link and create its target; FILE_CREATE fails on any name that is there.
    HANDLE log = NULL;
    const ACCESS_MASK access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    NtStatus status = OpenEntryAsItself(folder, name, nameChars - 1, access, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE, &log);
    if (status == kStatusObjectNameNotFound) {
        status = OpenEntryAsItself(folder, name, nameChars - 1, access, FILE_CREATE,
                                   FILE_NON_DIRECTORY_FILE, &log);
        if (status == kStatusObjectNameCollision)
            status = OpenEntryAsItself(folder, name, nameChars - 1, access, FILE_OPEN,
                                       FILE_NON_DIRECTORY_FILE, &log);
    }
    CloseHandle(folder);
    if (status != 0) return NULL;
    // A symbolic link opens as itself on Windows; Wine 8 opens a Unix one as its target, which
    // the final path shows. A hard link is the other file itself under a second name.
    if (IsOpenedLink(log) || OpenedNameCount(log) != 1 || !OpenedPathIs(log, logPath)) {
        CloseHandle(log);
        return NULL;
    }
    return log;
}

void StartJournal(RunJournal* journal, const char* logPath)
{
    memset(journal, 0, sizeof *journal);
    lstrcpynA(journal->logPath, logPath, sizeof journal->logPath);
}

// Past a bound two threads may record at once (a stage left running, and the run's end): each
// takes its own slot.
static void KeepRefusedRecord(RefusedRecords* refused, const char* text)
{
    KeepRecordText(refused->kept, kKeptRefusedRecords, InterlockedIncrement(&refused->count) - 1, text);
}

void KeepRecordText(char (*kept)[kLogMessageSize], LONG slots, LONG slot, const char* text)
{
    if (slot < 0 || slot >= slots) return;
    size_t length = strnlen(text, kLogMessageSize - 1);
    memcpy(kept[slot], text, length);
    kept[slot][length] = '\0';
}

LONG RefusedRecordCount(RunJournal* journal)
{
    return InterlockedCompareExchange(&journal->refused.count, 0, 0);
}

// Callers log a failure and then read the error again (or the next phase does): it is kept.
static int AppendRecord(RunJournal* journal, const char* text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char record[kLogRecordSize];
    FormatLogRecord(record, sizeof record, &now, text);

    char bytes[2 * kLogRecordSize];
    size_t length = ToTextModeBytes(record, bytes, sizeof bytes);

    int result = -1;
    bool folderMissing = false;
    HANDLE log = journal->logPath[0] ? OpenLogAsItself(journal->logPath, &folderMissing) : NULL;
    if (log) {
        DWORD written = 0;
        if (WriteFile(log, bytes, (DWORD)length, &written, NULL) && written == length) result = 0;
        CloseHandle(log);
    }
    // While the install directory is not there (before the package was installed, or once it
    // is gone) the log is not there to take anything: that is no refusal.
    // A journal without a log keeps nothing either: its records go nowhere by design.
    if (result != 0 && !folderMissing && journal->logPath[0]) KeepRefusedRecord(&journal->refused, text);
    return result;
}

int AppendLogRecord(RunJournal* journal, const char* text)
{
    int result = -1;
    KeepingLastError([&] { result = AppendRecord(journal, text); });
    return result;
}

enum RecordKind { kPlainRecord, kFailureRecord };

static void RecordFormatted(RunJournal* journal, RecordKind kind, const char* format, va_list arguments)
{
    char message[kLogMessageSize];
    KeepingLastError([&] {
        vsnprintf(message, sizeof message, format, arguments);
        message[sizeof message - 1] = '\0';
        if (kind == kFailureRecord) KeepFailureRecord(journal, message);
    });
    AppendLogRecord(journal, message);
}

int LogMessage(RunJournal* journal, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RecordFormatted(journal, kPlainRecord, format, arguments);
    va_end(arguments);
    return 0;
}

int LogFailure(RunJournal* journal, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RecordFormatted(journal, kFailureRecord, format, arguments);
    va_end(arguments);
    return 0;
}
