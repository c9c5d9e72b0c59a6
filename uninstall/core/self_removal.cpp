// Self-removal: a batch script in the temporary folder that outlives the process, waits two
// seconds, removes the install directory and then itself.
#include "core/self_removal.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

static const char kScriptName[] = "uninstall_temp.bat";
static const char kScriptFormat[] =
    "@echo off\ntimeout /t 2 /nobreak >nul 2>nul\nrd /S /Q \"%s\"\ndel /F /Q \"%s\" >nul 2>nul\n";

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* installDir,
                            const char* scriptPath)
{
    int length = snprintf(script, scriptSize, kScriptFormat, installDir, scriptPath);
    if (length < 0 || (size_t)length >= scriptSize) {
        if (scriptSize > 0) script[0] = '\0';
        return -1;
    }
    return 0;
}

int LaunchSelfRemoval(const InstallPaths* paths)
{
    char scriptPath[MAX_PATH];
    DWORD tempLength = GetTempPathA(sizeof scriptPath, scriptPath);
    if (tempLength == 0 || tempLength >= sizeof scriptPath) return -1;
    if (tempLength + sizeof kScriptName > sizeof scriptPath) return -1;
    memcpy(scriptPath + tempLength, kScriptName, sizeof kScriptName);

    char script[3 * MAX_PATH];
    if (FormatSelfRemovalScript(script, sizeof script, paths->installDir, scriptPath) != 0) return -1;
    FILE* file = fopen(scriptPath, "w");
    if (!file) return -1;
    // A script cut short by a failed write is not run.
    bool written = fputs(script, file) >= 0;
    written = fflush(file) == 0 && written;
    written = fclose(file) == 0 && written;
    if (!written) {
        DeleteFileA(scriptPath);
        return -1;
    }

    // The script runs in the temporary folder, not in the current directory it would inherit: an
    // installed uninstaller is usually started from its own folder, and the command interpreter
    // could empty that folder but never remove its own current directory.
    char scriptFolder[MAX_PATH];
    memcpy(scriptFolder, scriptPath, tempLength);
    scriptFolder[tempLength] = '\0';

    char commandLine[MAX_PATH + 2];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", scriptPath);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, scriptFolder,
                        &startup, &process)) {
        DeleteFileA(scriptPath);
        return -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
