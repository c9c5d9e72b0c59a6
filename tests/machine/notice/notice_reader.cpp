// Plays the package component that watches the uninstall notice.
//   notice_reader [--create] [--no-ack] [--wait-ms N] [--hold-ms N] [--release-event NAME]
//                 [--report PATH]
// Opens "Global\TarveqProcMsg" read-write (retrying for up to --wait-ms while it does not
// exist), or with --create makes it (default security) and, when it was not there yet, fills
// both words with 7. Then it sets kNoticeReaderReadyEvent, waits up to --wait-ms for
// command == 1, and unless --no-ack sets ack = 1. It keeps the object open --hold-ms longer, or
// with --release-event until that event is set (at most --wait-ms), then writes one line
//   opened=<created|existing> command=<word now> ack=<word now> acked=<0|1>
// to the report file (default C:\tests\notice_reader.txt) and exits: 0 when it saw command 1,
// 2 when it gave up waiting, 3 when it could not open the object, 4 when no release came.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "planted_notice_reader.h"
#include "published_texts.h"

// Known here as the package's other components know it, by its published name, not taken from
// the uninstaller.
static const char* const kName = published::kUninstallNoticeName;

struct Words {
    volatile LONG command;
    volatile LONG ack;
};

static void Report(const char* path, const char* line)
{
    printf("%s\n", line);
    FILE* file = fopen(path, "w");
    if (!file) return;
    fprintf(file, "%s\n", line);
    fclose(file);
}

int main(int argc, char** argv)
{
    bool create = false, acknowledge = true;
    DWORD waitMs = 10000, holdMs = 0;
    const char* reportPath = "C:\\tests\\notice_reader.txt";
    const char* releaseEventName = NULL;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--create")) create = true;
        else if (!strcmp(argv[i], "--no-ack")) acknowledge = false;
        else if (!strcmp(argv[i], "--wait-ms") && i + 1 < argc) waitMs = (DWORD)atol(argv[++i]);
        else if (!strcmp(argv[i], "--hold-ms") && i + 1 < argc) holdMs = (DWORD)atol(argv[++i]);
        else if (!strcmp(argv[i], "--release-event") && i + 1 < argc) releaseEventName = argv[++i];
        else if (!strcmp(argv[i], "--report") && i + 1 < argc) reportPath = argv[++i];
    }
    CreateDirectoryA("C:\\tests", NULL);
    // Made before the harness is told the reader is ready, so that no release can come unseen.
    HANDLE release = releaseEventName ? CreateEventA(NULL, TRUE, FALSE, releaseEventName) : NULL;

    HANDLE mapping = NULL;
    bool existed = true;
    ULONGLONG start = GetTickCount64();
    if (create) {
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 8, kName);
        existed = GetLastError() == ERROR_ALREADY_EXISTS;
    } else {
        while (!(mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kName)) &&
               GetTickCount64() - start < waitMs)
            Sleep(1);
    }
    if (!mapping) {
        char line[96];
        snprintf(line, sizeof line, "open failed error=%lu", GetLastError());
        Report(reportPath, line);
        return 3;
    }
    Words* words = (Words*)MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 8);
    if (!words) {
        char line[96];
        snprintf(line, sizeof line, "map failed error=%lu", GetLastError());
        Report(reportPath, line);
        return 3;
    }
    if (!existed) {
        words->command = 7;
        words->ack = 7;
    }
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, kNoticeReaderReadyEvent);
    if (ready) SetEvent(ready);

    start = GetTickCount64();
    while (words->command != 1 && GetTickCount64() - start < waitMs) Sleep(1);
    bool sawCommand = words->command == 1, acked = false;
    if (sawCommand && acknowledge) {
        words->ack = 1;
        acked = true;
    }
    bool released = true;
    if (release) released = WaitForSingleObject(release, waitMs) == WAIT_OBJECT_0;
    else Sleep(holdMs);
    LONG command = words->command, ack = words->ack;

    char line[128];
    snprintf(line, sizeof line, "opened=%s command=%ld ack=%ld acked=%d", existed ? "existing" : "created",
             (long)command, (long)ack, acked ? 1 : 0);
    Report(reportPath, line);
    UnmapViewOfFile(words);
    CloseHandle(mapping);
    if (ready) CloseHandle(ready);
    if (release) CloseHandle(release);
    if (!released) return 4;
    return sawCommand ? 0 : 2;
}
