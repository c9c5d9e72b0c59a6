// Self-removal: after the exit, a batch script waits, runs the remover, and removes itself and
// its folder; the remover removes what is left of the install directory (the running image, the
// ".log" files the clean-up spares, the folders) through the handle the clean-up opened and
// checked, which it inherits.
//
// The install directory is never looked up by its path again after the clean-up checked it: a
// user who may create or rename C:\Program Files (x86) (where Windows is not on drive C), or who
// swaps it for a link during the pause, would otherwise choose what an elevated "rd /S" deletes.
// The remover walks by the wide names below the handle, each entry relative to its folder's
// handle and deleted through its own (core/file_cleanup), and never follows a link. Where the
// clean-up did not walk the directory (a link, or not the folder its path names), nothing of it
// is removed afterwards.
//
// The script runs elevated, so nothing an unelevated program can write may reach it: it is
// written into a folder this run has just made with a protected DACL (never one that already
// existed), the command interpreter is named by its path in the system directory and started
// with /D (no AutoRun commands from the user's registry), and so are the programs the script
// starts, timeout.exe and the remover: an elevated process gets the user's own PATH and PATHEXT
// (from HKCU\Environment, which the user's unelevated programs may write), and a bare "timeout"
// would be looked up through them (PATHEXT=.BAT finds a timeout.bat in a folder of the user's
// PATH before any timeout.exe). rd and del are the interpreter's own commands, and touch only
// the script's own folder. Its current directory is the system directory too (hidden_process),
// where only administrators write.
#include "core/self_removal.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/run_journal.h"
#include "core/file_cleanup.h"
#include "core/hidden_process.h"
#include "core/last_error.h"
#include "core/path_join.h"
#include "core/time_limits.h"
#include "res/resource_ids.h"

const char kSelfRemovalScriptName[] = "uninstall_temp.bat";
const char kSelfRemovalFolderPrefix[] = "TarveqRemoval";
const char kSelfRemovalInterpreterFileName[] = "cmd.exe";
const char kSelfRemovalPauseFileName[] = "timeout.exe";
const char kSelfRemovalRemoverFileName[] = "tarveq_remover.exe";

// The folder goes on the same line as the script's own deletion: an interpreter that reads the
// script a line at a time and lets go of it in between (Windows' does) removes it there. The
// interpreter waits for the remover, a program the script runs, before it reads on.
const char kSelfRemovalScriptFormat[] =
    "@echo off\n\"%s\" /t %lu /nobreak >nul 2>nul\n%s\n"
    "del /F /Q \"%s\" >nul 2>nul & rd /S /Q \"%s\" >nul 2>nul\n";
// The interpreter's own line removes the folder again once the script has ended: one that keeps
// the script open until its end (Wine's does) can only remove the folder then. /S takes the
// outer quotes off exactly, whatever the paths hold.
const char kSelfRemovalCommandFormat[] = "cmd /D /S /C \"\"%s\" & rd /S /Q \"%s\" >nul 2>nul\"";
// Handles are shared between 32- and 64-bit processes by their low 32 bits.
const char kRemoverLineFormat[] = "\"%s\" /remove-after:%lX:%lX";
const char kRemoverWord[] = "/remove-after:";

const SelfRemovalCalls kSystemSelfRemovalCalls = {
    .freshFolders = &kSystemFreshFolderCalls,
    .removerImage = CarriedRemoverImage,
    .endingProcess = GetCurrentProcess,
};

const void* CarriedRemoverImage(DWORD* imageSize)
{
    *imageSize = 0;
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_REMOVER), (LPCSTR)RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
    if (!loaded) return NULL;
    *imageSize = SizeofResource(NULL, resource);
    return LockResource(loaded);
}

// A text formatted whole, or nothing: a cut command could name something else.
static int FormattedWhole(char* out, size_t outSize, int length)
{
    if (length < 0 || (size_t)length >= outSize) {
        if (outSize > 0) out[0] = '\0';
        return -1;
    }
    return 0;
}

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* timeoutPath,
                            const char* removerLine, const char* scriptPath, const char* scriptFolder)
{
    return FormattedWhole(script, scriptSize,
                          snprintf(script, scriptSize, kSelfRemovalScriptFormat, timeoutPath,
                                   kSelfRemovalPauseSeconds, removerLine, scriptPath, scriptFolder));
}

int FormatSelfRemovalCommand(char* commandLine, size_t commandLineSize, const char* scriptPath,
                             const char* scriptFolder)
{
    return FormattedWhole(commandLine, commandLineSize,
                          snprintf(commandLine, commandLineSize, kSelfRemovalCommandFormat, scriptPath,
                                   scriptFolder));
}

int FormatRemoverLine(char* line, size_t lineSize, const char* removerPath, HANDLE uninstaller,
                      HANDLE installDir)
{
    return FormattedWhole(line, lineSize,
                          snprintf(line, lineSize, kRemoverLineFormat, removerPath,
                                   (unsigned long)(ULONG_PTR)uninstaller, (unsigned long)(ULONG_PTR)installDir));
}

// One handle in hex, ended by `end`; false on anything else.
static bool ReadHandle(const char** text, char end, HANDLE* handle)
{
    const char* start = *text;
    const char* digit = start;
    while ((*digit >= '0' && *digit <= '9') || (*digit >= 'A' && *digit <= 'F')) ++digit;
    if (digit == start || digit - start > 8 || *digit != end) return false;
    *handle = (HANDLE)(ULONG_PTR)strtoul(start, NULL, 16);
    *text = digit;
    return *handle != NULL;
}

bool ReadRemoverCommandLine(const char* commandLine, HANDLE* uninstaller, HANDLE* installDir)
{
    const char* rest = ArgumentsAfterProgram(commandLine);
    size_t wordLength = strlen(kRemoverWord);
    if (!rest || strncmp(rest, kRemoverWord, wordLength) != 0) return false;
    rest += wordLength;
    if (!ReadHandle(&rest, ':', uninstaller)) return false;
    ++rest;
    return ReadHandle(&rest, '\0', installDir);
}

static bool WriteScript(const char* scriptPath, const char* script)
{
    FILE* file = fopen(scriptPath, "w");
    if (!file) return false;
    // A script cut short by a failed write is not run.
    bool written = fputs(script, file) >= 0;
    written = fflush(file) == 0 && written;
    DWORD error = GetLastError();
    bool closed = fclose(file) == 0;
    if (!written) SetLastError(error);
    return closed && written;
}

static bool WriteRemover(const char* path, const void* image, DWORD imageSize)
{
    if (!image || imageSize == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return WriteNewFile(path, image, imageSize);
}

static void RemoveFolderAndFiles(const char* folder, const char* scriptPath, const char* removerPath)
{
    KeepingLastError([&] {
        DeleteFileA(scriptPath);
        DeleteFileA(removerPath);
        RemoveDirectoryA(folder);
    });
}

// The record of a failure, with the error the failed call left.
static int SelfRemovalFailed(RunJournal* journal, int result, const char* format, const char* what)
{
    LogFailure(journal, format, what, GetLastError());
    return result;
}

// An inheritable copy of a handle for the script and, through it, the remover; NULL if none.
static HANDLE InheritableCopy(HANDLE handle, DWORD access, DWORD options)
{
    HANDLE copy = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access, TRUE, options))
        return NULL;
    return copy;
}

// The remover's file and its line in the script, when there is a checked install directory to
// hand it; otherwise an empty line. The two inheritable copies are left for the caller to close.
static bool PrepareRemover(HANDLE checkedInstallDir, const SelfRemovalCalls* calls, const char* removerPath,
                           char* line, size_t lineSize, HANDLE* uninstaller, HANDLE* installDir)
{
    line[0] = '\0';
    *uninstaller = *installDir = NULL;
    if (!checkedInstallDir) return true;
    DWORD imageSize = 0;
    const void* image = calls->removerImage(&imageSize);
    if (!WriteRemover(removerPath, image, imageSize)) return false;
    *uninstaller = InheritableCopy(calls->endingProcess(), SYNCHRONIZE, 0);
    *installDir = InheritableCopy(checkedInstallDir, 0, DUPLICATE_SAME_ACCESS);
    if (!*uninstaller || !*installDir ||
        FormatRemoverLine(line, lineSize, removerPath, *uninstaller, *installDir) != 0) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

static void CloseIfOpen(HANDLE handle)
{
    if (handle) CloseHandle(handle);
}

int LaunchSelfRemoval(RunJournal* journal, HANDLE checkedInstallDir, const SelfRemovalCalls* calls)
{
    const FreshFolderCalls* freshFolders = calls->freshFolders;
    char temp[MAX_PATH];
    if (!freshFolders->parentFolder(temp, sizeof temp)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return SelfRemovalFailed(journal, kSelfRemovalNoFolder, kSelfRemovalNoFolderRecord, "<Windows>\\Temp");
    }
    char interpreter[MAX_PATH], timeout[MAX_PATH];
    if (!SystemFolderPath(interpreter, sizeof interpreter, kSelfRemovalInterpreterFileName) ||
        !SystemFolderPath(timeout, sizeof timeout, kSelfRemovalPauseFileName))
        return SelfRemovalFailed(journal, kSelfRemovalNotStarted, kSelfRemovalNotStartedRecord,
                                 kSelfRemovalInterpreterFileName);

    char folder[MAX_PATH];
    if (MakeFreshProtectedFolder(temp, kSelfRemovalFolderPrefix, freshFolders, folder, sizeof folder) !=
        kFolderMade)
        return SelfRemovalFailed(journal, kSelfRemovalNoFolder, kSelfRemovalNoFolderRecord, temp);
    char scriptPath[MAX_PATH] = "", removerPath[MAX_PATH] = "";
    char script[6 * MAX_PATH];
    char commandLine[3 * MAX_PATH];
    char removerLine[MAX_PATH + 64];
    if (!JoinPath(scriptPath, sizeof scriptPath, folder, kSelfRemovalScriptName) ||
        !JoinPath(removerPath, sizeof removerPath, folder, kSelfRemovalRemoverFileName)) {
        RemoveDirectoryA(folder);
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return SelfRemovalFailed(journal, kSelfRemovalNotWritten, kSelfRemovalNotWrittenRecord, folder);
    }
    HANDLE uninstaller = NULL, installDir = NULL;
    int result = kSelfRemovalStarted;
    const char* failedFormat = kSelfRemovalNotWrittenRecord;
    const char* failedPath = scriptPath;
    if (!PrepareRemover(checkedInstallDir, calls, removerPath, removerLine, sizeof removerLine, &uninstaller,
                        &installDir)) {
        result = kSelfRemovalNotWritten;
        failedPath = removerPath;
    } else if (FormatSelfRemovalScript(script, sizeof script, timeout, removerLine, scriptPath, folder) != 0 ||
               FormatSelfRemovalCommand(commandLine, sizeof commandLine, scriptPath, folder) != 0) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        result = kSelfRemovalNotWritten;
    } else if (!WriteScript(scriptPath, script)) {
        result = kSelfRemovalNotWritten;
    } else {
        // It starts in the system directory, as every child does: an installed uninstaller is
        // usually started from its own folder, and the interpreter could empty that folder but
        // never remove its own current directory. It inherits the two copies (and the programs
        // it runs inherit them from it); nothing else of this process is inheritable.
        HANDLE process = StartHiddenProcess(interpreter, commandLine, true, CREATE_NO_WINDOW);
        if (process) {
            CloseHandle(process);
        } else {
            result = kSelfRemovalNotStarted;
            failedFormat = kSelfRemovalNotStartedRecord;
        }
    }
    if (result != kSelfRemovalStarted) {
        RemoveFolderAndFiles(folder, scriptPath, removerPath);
        SelfRemovalFailed(journal, result, failedFormat, failedPath);
    }
    CloseIfOpen(uninstaller);
    CloseIfOpen(installDir);
    return result;
}

// The walk's thread: a lock that is never released could hold one of its opens for ever.
static DWORD WINAPI RemoveTreeStage(void* installDir)
{
    // The log is among what this removes: the walk's records go nowhere. The journal lives as
    // long as the walk's thread may, past its bound too.
    static RunJournal nowhere;
    RemoveTreeThroughHandle(&nowhere, (HANDLE)installDir, &kSystemTreeWalkCalls);
    return 0;
}

DWORD RemoverMain(const char* commandLine)
{
    HANDLE uninstaller, installDir;
    if (!ReadRemoverCommandLine(commandLine, &uninstaller, &installDir)) return kRemoverExitWithoutHandles;
    // The uninstaller's own image is among what goes, and is held until its process has ended.
    WaitForSingleObject(uninstaller, kRemoverExitWaitMs);
    CloseHandle(uninstaller);
    HANDLE walk = CreateThread(NULL, 0, RemoveTreeStage, installDir, 0, NULL);
    if (!walk) {
        RemoveTreeStage(installDir);
        return kRemoverDone;
    }
    bool ended = WaitForSingleObject(walk, kRemoverWalkMs) == WAIT_OBJECT_0;
    CloseHandle(walk);
    return ended ? kRemoverDone : kRemoverWalkStopped;
}
