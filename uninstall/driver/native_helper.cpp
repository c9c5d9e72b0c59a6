// The native helper's run: where WOW64 refuses device removal, the device-node and driver-package
// phases run in this executable's x64 twin, written where only administrators can write.
#include "driver/native_helper.h"

#include <stdio.h>
#include <string.h>

#include "core/run_journal.h"
#include "core/hidden_process.h"
#include "core/path_join.h"
#include "core/protected_folder.h"
#include "core/time_limits.h"

const char kNativeHelperFileName[] = "tarveq_native_helper.exe";
const char kNativeHelperFolderPrefix[] = "TarveqNative";

static bool MakeHelperPaths(RunJournal* journal, const FreshFolderCalls* freshFolders, char* folder, char* file)
{
    char temp[MAX_PATH];
    if (!freshFolders->parentFolder(temp, sizeof temp)) {
        LogFailure(journal, kNativeHelperNoFolderRecord, "<Windows>\\Temp", (DWORD)ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (MakeFreshProtectedFolder(temp, kNativeHelperFolderPrefix, freshFolders, folder, MAX_PATH) != kFolderMade) {
        LogFailure(journal, kNativeHelperNoFolderRecord, temp, GetLastError());
        return false;
    }
    if (!JoinPath(file, MAX_PATH, folder, kNativeHelperFileName)) {
        LogFailure(journal, kNativeHelperNotWrittenRecord, folder, (DWORD)ERROR_FILENAME_EXCED_RANGE);
        RemoveDirectoryA(folder);
        return false;
    }
    return true;
}

bool RemoveHelperFiles(const char* folder, const char* file)
{
    // The image of a process that has just ended can stay mapped for a moment, and a deletion
    // can succeed while the file is still open: it then goes only with the last handle, and until
    // then the folder is not empty. Both are retried, for a few seconds.
    bool fileGone = false;
    for (int attempt = 0; attempt < kHelperFilesRetryCount; ++attempt) {
        if (!fileGone) fileGone = DeleteFileA(file) || GetLastError() == ERROR_FILE_NOT_FOUND;
        if (fileGone) {
            if (RemoveDirectoryA(folder)) return true;
            DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        }
        Sleep(kHelperFilesRetryMs);
    }
    return false;
}

// A helper file or folder that stays is recorded: the next run makes a fresh one anyway, but
// someone should know that an executable was left in the Windows Temp folder.
static void RemoveHelperFilesOrRecord(RunJournal* journal, const char* folder, const char* file)
{
    if (!RemoveHelperFiles(folder, file)) LogFailure(journal, kNativeHelperLeftBehindRecord, folder);
}

// The helper's part of the run's outcome, which it leaves beside its image as it ends.
static void TakeHelperOutcome(RunJournal* journal, const char* folder)
{
    char path[MAX_PATH];
    if (!JoinPath(path, sizeof path, folder, kOutcomeFileName)) return;
    OutcomeFile outcome;
    if (ReadOutcomeFile(path, &outcome)) AddOutcome(journal, &outcome);
    DeleteFileA(path);
}

int RunNativeHelperImage(RunJournal* journal, const void* image, DWORD imageSize, bool is64BitSystem, DWORD boundMs,
                         const FreshFolderCalls* freshFolders)
{
    if (!image || imageSize == 0) {
        LogFailure(journal, kNativeHelperNotWrittenRecord, kNativeHelperFileName, (DWORD)ERROR_RESOURCE_DATA_NOT_FOUND);
        return kNativeHelperNotWritten;
    }
    char folder[MAX_PATH], file[MAX_PATH];
    if (!MakeHelperPaths(journal, freshFolders, folder, file)) return kNativeHelperNotWritten;
    if (!WriteNewFile(file, image, imageSize)) {
        LogFailure(journal, kNativeHelperNotWrittenRecord, file, GetLastError());
        RemoveHelperFilesOrRecord(journal, folder, file);
        return kNativeHelperNotWritten;
    }
    char commandLine[MAX_PATH + 32];
    if (!FormatHelperCommandLine(commandLine, sizeof commandLine, file, is64BitSystem)) {
        LogFailure(journal, kNativeHelperNotStartedRecord, (DWORD)ERROR_FILENAME_EXCED_RANGE);
        RemoveHelperFilesOrRecord(journal, folder, file);
        return kNativeHelperNotStarted;
    }
    HANDLE process = StartHiddenProcess(file, commandLine, false, CREATE_NO_WINDOW);
    if (!process) {
        LogFailure(journal, kNativeHelperNotStartedRecord, GetLastError());
        RemoveHelperFilesOrRecord(journal, folder, file);
        return kNativeHelperNotStarted;
    }
    // The worker waits here, so the install log still has one writer at a time. Only an exit
    // code of 0 says the helper did its work: a crash ends it with the exception's code, a kill
    // with whatever the killer chose, a failed load with the loader's status.
    DWORD exitCode = 0;
    int waited = WaitForProcessWithin(process, boundMs, &exitCode);
    CloseHandle(process);
    TakeHelperOutcome(journal, folder);
    int result = kNativeHelperRan;
    if (waited != kProcessEnded) {
        LogFailure(journal, "%s", kNativeHelperStoppedRecord);
        result = kNativeHelperStopped;
    } else if (exitCode != 0) {
        LogFailure(journal, kNativeHelperExitCodeRecord, exitCode);
        result = kNativeHelperFailed;
    }
    RemoveHelperFilesOrRecord(journal, folder, file);
    return result;
}

bool FormatHelperCommandLine(char* commandLine, size_t size, const char* program, bool is64BitSystem)
{
    if (!program || strchr(program, '"') || size == 0) return false;
    int length = snprintf(commandLine, size, "\"%s\" %s", program,
                          is64BitSystem ? kHelper64BitWord : kHelper32BitWord);
    if (length > 0 && (size_t)length < size) return true;
    commandLine[0] = '\0';
    return false;
}

bool ReadHelperCommandLine(const char* commandLine, bool* is64BitSystem)
{
    const char* rest = ArgumentsAfterProgram(commandLine);
    if (!rest) return false;
    // Byte for byte: lstrcmpA compares as words, and ignores the hyphen.
    if (strcmp(rest, kHelper64BitWord) == 0) *is64BitSystem = true;
    else if (strcmp(rest, kHelper32BitWord) == 0) *is64BitSystem = false;
    else return false;
    return true;
}
