// Service and process shutdown: each service's process tree is killed, the service stopped and
// then deleted, by the system's own tools run hidden, one after the other.
#include "core/service_shutdown.h"

#include <windows.h>
#include <string.h>

#include "core/run_journal.h"
#include "core/hidden_process.h"
#include "core/path_join.h"
#include "core/time_limits.h"

const ShutdownCommand kShutdownCommands[kShutdownCommandCount] = {
    {"taskkill.exe", "TASKKILL /F /IM Pellorin.exe /T"},
    {"sc.exe", "sc stop Pellorin >nul"},
    {"sc.exe", "sc delete Pellorin >nul"},
    {"taskkill.exe", "TASKKILL /F /IM Tarveqmodsvc.exe /T"},
    {"sc.exe", "sc stop Tarveqmodsvc >nul"},
    {"sc.exe", "sc delete Tarveqmodsvc >nul"},
    {"taskkill.exe", "TASKKILL /F /IM Tarveqportsvc.exe /T"},
    {"sc.exe", "sc stop Tarveqportsvc >nul"},
    {"sc.exe", "sc delete Tarveqportsvc >nul"},
};

int RunHiddenCommand(RunJournal* journal, const char* toolFileName, const char* commandLine, DWORD boundMs,
                     DWORD* exitCode)
{
    char toolPath[MAX_PATH];
    char writableCommandLine[MAX_PATH];
    size_t commandLength = strlen(commandLine);
    // The tool is named by its full path in the system directory: this program runs elevated,
    // and a search by name would first look in the program's own folder and the current one.
    if (!SystemFolderPath(toolPath, sizeof toolPath, toolFileName) ||
        commandLength >= sizeof writableCommandLine) {
        LogFailure(journal, "%s", kToolNotStartedRecord);
        return kToolNotStarted;
    }
    memcpy(writableCommandLine, commandLine, commandLength + 1);

    HANDLE process = StartHiddenProcess(toolPath, writableCommandLine, true,
                                        CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS);
    if (!process) {
        LogFailure(journal, "%s", kToolNotStartedRecord);
        return kToolNotStarted;
    }
    // A tool that hangs (a service manager that never answers, a process that cannot be
    // killed) is ended, and the remaining commands still run. The child's exit code is no
    // failure of the run: a tool that found nothing to kill or stop ends with an error, and that
    // is normal; it only says what was stopped and deleted.
    int waited = WaitForProcessWithin(process, boundMs, exitCode);
    CloseHandle(process);
    if (waited != kProcessEnded) {
        LogFailure(journal, kCommandStoppedRecord, commandLine);
        return kToolStopped;
    }
    return kToolRan;
}

void StopPackageServices(RunJournal* journal, DWORD toolRunMs)
{
    // Each service's three commands: kill its processes, stop it, delete it. A service whose
    // processes the kill ended is stopped already, and its stop then answers that it is not
    // running: either one that did its work stopped it.
    bool stopped = false;
    for (int i = 0; i < kShutdownCommandCount; ++i) {
        DWORD exitCode = 1;
        bool worked = RunHiddenCommand(journal, kShutdownCommands[i].toolFileName, kShutdownCommands[i].commandLine,
                                       toolRunMs, &exitCode) == kToolRan &&
                      exitCode == 0;
        if (i % 3 == 0) stopped = worked;
        if (i % 3 == 1 && (stopped || worked)) CountOutcome(journal, kServicesStopped);
        if (i % 3 == 2 && worked) CountOutcome(journal, kServicesDeleted);
    }
    Sleep(kServiceShutdownPauseMs);
}
