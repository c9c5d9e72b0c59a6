// Self-removal: a batch script that outlives the process, waits two seconds, removes the install
// directory and then itself and its folder.
//
// The script runs elevated, so nothing an unelevated program can write may reach it: it is
// written into a folder this run has just made with a protected DACL (never one that already
// existed), the command interpreter is named by its path in the system directory and started
// with /D (no AutoRun commands from the user's registry), and its current directory is the
// system directory, where only administrators write: the interpreter looks for "timeout" in
// the current directory first, and every user may create files in the Windows Temp folder.
#include "core/self_removal.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "core/hidden_process.h"
#include "core/path_join.h"

const char kSelfRemovalScriptName[] = "uninstall_temp.bat";
const char kSelfRemovalFolderPrefix[] = "TarveqRemoval";

// The folder goes on the same line as the script's own deletion: an interpreter that reads the
// script a line at a time and lets go of it in between (Windows' does) removes it there.
static const char kScriptFormat[] =
    "@echo off\ntimeout /t 2 /nobreak >nul 2>nul\nrd /S /Q \"%s\"\n"
    "del /F /Q \"%s\" >nul 2>nul & rd \"%s\" >nul 2>nul\n";
// The interpreter's own line removes the folder again once the script has ended: one that keeps
// the script open until its end (Wine's does) can only remove the folder then. /S takes the
// outer quotes off exactly, whatever the paths hold.
static const char kCommandFormat[] = "cmd /D /S /C \"\"%s\" & rd \"%s\" >nul 2>nul\"";

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* installDir,
                            const char* scriptPath, const char* scriptFolder)
{
    int length = snprintf(script, scriptSize, kScriptFormat, installDir, scriptPath, scriptFolder);
    if (length < 0 || (size_t)length >= scriptSize) {
        if (scriptSize > 0) script[0] = '\0';
        return -1;
    }
    return 0;
}

int FormatSelfRemovalCommand(char* commandLine, size_t commandLineSize, const char* scriptPath,
                             const char* scriptFolder)
{
    int length = snprintf(commandLine, commandLineSize, kCommandFormat, scriptPath, scriptFolder);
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
    return fclose(file) == 0 && written;
}

int LaunchSelfRemovalIn(const InstallPaths* paths, const SelfRemovalPlace* place)
{
    char system[MAX_PATH];
    UINT systemLength = GetSystemDirectoryA(system, sizeof system);
    if (systemLength == 0 || systemLength >= sizeof system) return -1;
    char interpreter[MAX_PATH];
    if (!JoinPath(interpreter, sizeof interpreter, system, "cmd.exe")) return -1;

    char folder[MAX_PATH];
    if (MakeFreshProtectedFolder(place->parentFolder, kSelfRemovalFolderPrefix,
                                 place->createDirectory, folder, sizeof folder) != kFolderMade)
        return -1;
    char scriptPath[MAX_PATH];
    char script[4 * MAX_PATH];
    char commandLine[3 * MAX_PATH];
    if (!JoinPath(scriptPath, sizeof scriptPath, folder, kSelfRemovalScriptName) ||
        FormatSelfRemovalScript(script, sizeof script, paths->installDir, scriptPath, folder) != 0 ||
        FormatSelfRemovalCommand(commandLine, sizeof commandLine, scriptPath, folder) != 0) {
        RemoveDirectoryA(folder);
        return -1;
    }
    if (!WriteScript(scriptPath, script)) {
        DeleteFileA(scriptPath);
        RemoveDirectoryA(folder);
        return -1;
    }

    // Not the current directory it would inherit either: an installed uninstaller is usually
    // started from its own folder, and the interpreter could empty that folder but never
    // remove its own current directory.
    HANDLE process = StartHiddenProcess(interpreter, commandLine, false, CREATE_NO_WINDOW, system);
    if (!process) {
        DeleteFileA(scriptPath);
        RemoveDirectoryA(folder);
        return -1;
    }
    CloseHandle(process);
    return 0;
}

int LaunchSelfRemoval(const InstallPaths* paths)
{
    char temp[MAX_PATH];
    if (!WindowsTempFolder(temp, sizeof temp)) return -1;
    SelfRemovalPlace place = {temp, CreateDirectoryA};
    return LaunchSelfRemovalIn(paths, &place);
}
