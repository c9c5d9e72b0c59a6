// Self-removal: a batch script that outlives the process, waits for it to be gone, removes the
// install directory and then itself and its folder.
//
// The script runs elevated, so nothing an unelevated program can write may reach it: it is
// written into a folder this run has just made with a protected DACL (never one that already
// existed), the command interpreter is named by its path in the system directory and started
// with /D (no AutoRun commands from the user's registry), and so is the one program the script
// starts, timeout.exe: an elevated process gets the user's own PATH and PATHEXT (from
// HKCU\Environment, which the user's unelevated programs may write), and a bare "timeout" would
// be looked up through them (PATHEXT=.BAT finds a timeout.bat in a folder of the user's PATH
// before any timeout.exe). rd and del are the interpreter's own commands. Its current directory
// is the system directory too (hidden_process), where only administrators write.
#include "core/self_removal.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "core/activity_log.h"
#include "core/hidden_process.h"
#include "core/path_join.h"
#include "core/time_limits.h"

const char kSelfRemovalScriptName[] = "uninstall_temp.bat";
const char kSelfRemovalFolderPrefix[] = "TarveqRemoval";
const char kSelfRemovalInterpreterFileName[] = "cmd.exe";
const char kSelfRemovalPauseFileName[] = "timeout.exe";

// The folder goes on the same line as the script's own deletion: an interpreter that reads the
// script a line at a time and lets go of it in between (Windows' does) removes it there.
const char kSelfRemovalScriptFormat[] =
    "@echo off\n\"%s\" /t %lu /nobreak >nul 2>nul\nrd /S /Q \"%s\"\n"
    "del /F /Q \"%s\" >nul 2>nul & rd \"%s\" >nul 2>nul\n";
// The interpreter's own line removes the folder again once the script has ended: one that keeps
// the script open until its end (Wine's does) can only remove the folder then. /S takes the
// outer quotes off exactly, whatever the paths hold.
const char kSelfRemovalCommandFormat[] = "cmd /D /S /C \"\"%s\" & rd \"%s\" >nul 2>nul\"";

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* timeoutPath,
                            const char* installDir, const char* scriptPath, const char* scriptFolder)
{
    int length = snprintf(script, scriptSize, kSelfRemovalScriptFormat, timeoutPath, kSelfRemovalPauseSeconds,
                          installDir, scriptPath, scriptFolder);
    if (length < 0 || (size_t)length >= scriptSize) {
        if (scriptSize > 0) script[0] = '\0';
        return -1;
    }
    return 0;
}

int FormatSelfRemovalCommand(char* commandLine, size_t commandLineSize, const char* scriptPath,
                             const char* scriptFolder)
{
    int length = snprintf(commandLine, commandLineSize, kSelfRemovalCommandFormat, scriptPath, scriptFolder);
    if (length < 0 || (size_t)length >= commandLineSize) {
        if (commandLineSize > 0) commandLine[0] = '\0';
        return -1;
    }
    return 0;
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

static void RemoveScriptAndFolder(const char* scriptPath, const char* folder)
{
    DWORD error = GetLastError();
    DeleteFileA(scriptPath);
    RemoveDirectoryA(folder);
    SetLastError(error);
}

// The record of a failure, with the error the failed call left.
static int SelfRemovalFailed(int result, const char* format, const char* what)
{
    LogMessage(format, what, GetLastError());
    return result;
}

int LaunchSelfRemoval(const InstallPaths* paths, const FreshFolderCalls* freshFolders)
{
    char temp[MAX_PATH];
    if (!freshFolders->parentFolder(temp, sizeof temp)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return SelfRemovalFailed(kSelfRemovalNoFolder, kSelfRemovalNoFolderRecord, "<Windows>\\Temp");
    }
    char interpreter[MAX_PATH], timeout[MAX_PATH];
    if (!SystemFolderPath(interpreter, sizeof interpreter, kSelfRemovalInterpreterFileName) ||
        !SystemFolderPath(timeout, sizeof timeout, kSelfRemovalPauseFileName))
        return SelfRemovalFailed(kSelfRemovalNotStarted, kSelfRemovalNotStartedRecord,
                                 kSelfRemovalInterpreterFileName);

    char folder[MAX_PATH];
    if (MakeFreshProtectedFolder(temp, kSelfRemovalFolderPrefix, freshFolders, folder, sizeof folder) !=
        kFolderMade)
        return SelfRemovalFailed(kSelfRemovalNoFolder, kSelfRemovalNoFolderRecord, temp);
    char scriptPath[MAX_PATH];
    char script[5 * MAX_PATH];
    char commandLine[3 * MAX_PATH];
    if (!JoinPath(scriptPath, sizeof scriptPath, folder, kSelfRemovalScriptName) ||
        FormatSelfRemovalScript(script, sizeof script, timeout, paths->installDir, scriptPath, folder) != 0 ||
        FormatSelfRemovalCommand(commandLine, sizeof commandLine, scriptPath, folder) != 0) {
        RemoveDirectoryA(folder);
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return SelfRemovalFailed(kSelfRemovalNotWritten, kSelfRemovalNotWrittenRecord,
                                 scriptPath[0] ? scriptPath : folder);
    }
    if (!WriteScript(scriptPath, script)) {
        RemoveScriptAndFolder(scriptPath, folder);
        return SelfRemovalFailed(kSelfRemovalNotWritten, kSelfRemovalNotWrittenRecord, scriptPath);
    }

    // It starts in the system directory, as every child does: an installed uninstaller is
    // usually started from its own folder, and the interpreter could empty that folder but never
    // remove its own current directory.
    HANDLE process = StartHiddenProcess(interpreter, commandLine, false, CREATE_NO_WINDOW);
    if (!process) {
        RemoveScriptAndFolder(scriptPath, folder);
        return SelfRemovalFailed(kSelfRemovalNotStarted, kSelfRemovalNotStartedRecord, scriptPath);
    }
    CloseHandle(process);
    return kSelfRemovalStarted;
}
