// Activity log: one timestamped record per call, appended to the install log in text mode.
#include "core/activity_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/install_paths.h"

void FormatLogRecord(char* record, size_t recordSize, const SYSTEMTIME* time, const char* text)
{
    int used = snprintf(record, recordSize, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time->wYear,
                        time->wMonth, time->wDay, time->wHour, time->wMinute, time->wSecond,
                        time->wMilliseconds);
    if (used < 0 || (size_t)used >= recordSize) return;
    snprintf(record + used, recordSize - used, "######\n%s", text);
}

int AppendLogRecord(const char* text)
{
    // Callers log a failure and then read the error again (or the next phase does): keep it.
    DWORD callerError = GetLastError();
    SYSTEMTIME now;
    GetLocalTime(&now);
    char record[kLogRecordSize];
    FormatLogRecord(record, sizeof record, &now, text);

    int result = -1;
    FILE* log = fopen(gInstallPaths.logPath, "a+");
    if (log) {
        if (fprintf(log, "%s", record) >= 0 && fflush(log) == 0) result = 0;
        fclose(log);
    }
    SetLastError(callerError);
    return result;
}

int LogMessage(const char* format, ...)
{
    DWORD callerError = GetLastError();
    char message[kLogMessageSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    message[sizeof message - 1] = '\0';
    SetLastError(callerError);
    AppendLogRecord(message);
    return 0;
}
