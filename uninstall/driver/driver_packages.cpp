// Driver-package removal: the package's INF files among oem0.inf to oem599.inf, forcibly.
#include "driver/driver_packages.h"

#include <windows.h>
#include <setupapi.h>
#include <stdio.h>
#include <string.h>

#include "core/run_journal.h"
#include "core/path_join.h"

enum {
    kCandidateCount = 600,
    kFolderSize = 256,
    kCandidateNameSize = 15,
    kFieldSize = 256,
};

const char* const kPackageNames[kPackageCount] = {"Tarveqwlan650", "Tarveqwlan620", "Tarveqfilter"};

int InfMatchesPackage(const char* section, const char* packageName, const char* infPath)
{
    char fullPath[MAX_PATH];
    DWORD length = GetFullPathNameA(infPath, sizeof fullPath, fullPath, NULL);
    if (length == 0 || length >= sizeof fullPath) return kInfNoFullPath;

    HINF inf = SetupOpenInfFileA(fullPath, NULL, INF_STYLE_WIN4, NULL);
    if (inf == INVALID_HANDLE_VALUE) return kInfCannotOpen;

    INFCONTEXT line;
    if (!SetupFindFirstLineA(inf, section, NULL, &line)) {
        SetupCloseInfFile(inf);
        return kInfNoSection;
    }

    size_t prefixLength = strlen(packageName);
    int result = kInfNoMatchingLine;
    do {
        // A value longer than the buffer fails to read, and so cannot match.
        char value[kFieldSize];
        if (SetupGetStringFieldA(&line, 1, value, sizeof value, NULL) &&
            strncmp(value, packageName, prefixLength) == 0) {
            result = kInfMatch;
            break;
        }
    } while (SetupFindNextLine(&line, &line));

    SetupCloseInfFile(inf);
    return result;
}

void RemoveDriverPackages(RunJournal* journal)
{
    char windowsDir[kFolderSize];
    UINT dirLength = GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
    // A failed or cut-off answer leaves the buffer undefined: there is no folder to scan then.
    if (dirLength == 0 || dirLength >= sizeof windowsDir) return;

    char infFolder[kFolderSize];
    if (!JoinPath(infFolder, sizeof infFolder, windowsDir, "inf")) return;

    for (int number = 0; number < kCandidateCount; ++number) {
        char name[kCandidateNameSize];
        snprintf(name, sizeof name, "oem%d.inf", number);
        char path[kFolderSize];
        if (!JoinPath(path, sizeof path, infFolder, name)) continue;

        // Every package is tested even after one has removed the file: later tests then find
        // nothing to open.
        for (int p = 0; p < kPackageCount; ++p) {
            if (InfMatchesPackage("version", kPackageNames[p], path) != kInfMatch) continue;
            if (SetupUninstallOEMInfA(name, SUOI_FORCEDELETE, NULL)) {
                CountOutcome(journal, kPackagesRemoved);
                LogMessage(journal, kPackageRemovedRecord, kPackageNames[p], number);
            } else {
                CountOutcome(journal, kPackagesLeft);
                LogFailure(journal, kPackageNotRemovedRecord, (int)GetLastError());
            }
        }
    }
}
