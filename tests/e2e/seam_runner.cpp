// The whole uninstaller with one of the two system calls its run must survive made to fail:
//   seam_runner --no-window | --no-worker-thread | --no-animator-thread | --no-threads
// or with the bound of each shutdown command shortened:
//   seam_runner --tool-bound-ms N
// Installed in place of uninstall.exe, it runs the real run sequence on the installed machine.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/hidden_process.h"
#include "core/run_sequence.h"

static bool gWorkerStarts = true;
static bool gAnimatorStarts = true;

static void CreateNoWindow(ProgressUi*, HINSTANCE) {}

static HANDLE StartSomeThreads(LPTHREAD_START_ROUTINE body, void* argument)
{
    bool isWorker = body == UninstallWorker;
    if (isWorker ? !gWorkerStarts : !gAnimatorStarts) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    return kSystemRunHooks.startThread(body, argument);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    RunHooks hooks = kSystemRunHooks;
    hooks.startThread = StartSomeThreads;
    if (strstr(commandLine, "--no-window")) hooks.createProgressWindow = CreateNoWindow;
    if (strstr(commandLine, "--no-worker-thread") || strstr(commandLine, "--no-threads"))
        gWorkerStarts = false;
    if (strstr(commandLine, "--no-animator-thread") || strstr(commandLine, "--no-threads"))
        gAnimatorStarts = false;
    const char* toolBound = strstr(commandLine, "--tool-bound-ms ");
    if (toolBound) gWaitBounds.toolRunMs = (DWORD)atol(toolBound + strlen("--tool-bound-ms "));
    return RunUninstall(instance, showCommand, &hooks);
}
