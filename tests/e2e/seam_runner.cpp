// The whole uninstaller with one of the two system calls its run must survive made to fail:
//   seam_runner --no-window | --no-worker-thread | --no-animator-thread | --no-threads
// or with the bound of each shutdown command, or of the native helper, shortened:
//   seam_runner --tool-bound-ms N | --helper-bound-ms N
// Installed in place of uninstall.exe, it runs the real run sequence on the installed machine;
// the 32-bit build's runs as the WOW64 process the shipped file is.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/hidden_process.h"
#include "core/run_sequence.h"
#include "failing_run_hooks.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    bool noThreads = strstr(commandLine, "--no-threads") != NULL;
    RunFault fault;
    fault.noWindow = strstr(commandLine, "--no-window") != NULL;
    fault.noWorkerThread = noThreads || strstr(commandLine, "--no-worker-thread");
    fault.noAnimatorThread = noThreads || strstr(commandLine, "--no-animator-thread");
    const char* toolBound = strstr(commandLine, "--tool-bound-ms ");
    if (toolBound) gWaitBounds.toolRunMs = (DWORD)atol(toolBound + strlen("--tool-bound-ms "));
    const char* helperBound = strstr(commandLine, "--helper-bound-ms ");
    if (helperBound) gWaitBounds.nativeHelperMs = (DWORD)atol(helperBound + strlen("--helper-bound-ms "));
    RunHooks hooks = FailingRunHooks(fault);
    return RunUninstall(instance, showCommand, &hooks);
}
