// The whole uninstaller with one of the two system calls its run must survive made to fail:
//   seam_runner --no-window | --no-worker-thread | --no-animator-thread | --no-threads
// with the bound of each shutdown command, of the native helper, or of the worker, shortened:
//   seam_runner --tool-bound-ms N | --helper-bound-ms N | --worker-bound-ms N
// or with its in-process device and package phases, or its file clean-up once the service log
// is deleted, hanging for good, and the clean-up's bound shortened:
//   seam_runner --removals-hang | --cleanup-hangs | --cleanup-bound-ms N
// or with its in-process device phase's removal of a node taking the node's interface nodes with
// it, as Windows removes a composite adapter's interfaces with their parent (they then read as
// vanished in the scan's set):
//   seam_runner --nodes-vanish
// or with every fresh folder name a same-user program could predict from the process id and
// the tick already taken (the helper's and the script's folders alike):
//   seam_runner --names-squatted
// With --outcome-to PATH (last on its command line) the run's outcome event, as it goes to the
// system's event log, is also written to PATH: its type and ID on the first line, then each
// string on a line of its own (Wine's event log is a stub with nothing to read back).
// Installed in place of uninstall.exe, it runs the real run sequence on the installed machine;
// the 32-bit build's runs as the WOW64 process the shipped file is.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/protected_folder.h"
#include "core/run_sequence.h"
#include "driver/devices_and_packages.h"
#include "failing_run_hooks.h"
#include "test_support.h"
#include "vanishing_devices.h"

namespace {

const char* gOutcomePath = NULL;

BOOL WINAPI ReportAndWrite(HANDLE log, WORD type, WORD category, DWORD eventId, PSID user, WORD count,
                           DWORD dataSize, LPCSTR* strings, LPVOID data)
{
    std::string text = Formatted("%u %lu\n", (unsigned)type, eventId);
    for (WORD i = 0; i < count; ++i) {
        text += strings[i];
        if (text.back() != '\n') text += '\n';
    }
    WriteWholeFile(gOutcomePath, text);
    return ReportEventA(log, type, category, eventId, user, count, dataSize, strings, data);
}

const RunOutcomeCalls kWrittenOutcomeCalls = {RegisterEventSourceA, ReportAndWrite, DeregisterEventSource};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    bool noThreads = strstr(commandLine, "--no-threads") != NULL;
    RunFault fault;
    fault.noWindow = strstr(commandLine, "--no-window") != NULL;
    fault.noWorkerThread = noThreads || strstr(commandLine, "--no-worker-thread");
    fault.noAnimatorThread = noThreads || strstr(commandLine, "--no-animator-thread");
    fault.removalsHang = strstr(commandLine, "--removals-hang") != NULL;
    fault.cleanupHangs = strstr(commandLine, "--cleanup-hangs") != NULL;
    RunHooks hooks = FailingRunHooks(fault);
    const char* toolBound = strstr(commandLine, "--tool-bound-ms ");
    if (toolBound) hooks.bounds.toolRunMs = (DWORD)atol(toolBound + strlen("--tool-bound-ms "));
    const char* helperBound = strstr(commandLine, "--helper-bound-ms ");
    if (helperBound) hooks.bounds.nativeHelperMs = (DWORD)atol(helperBound + strlen("--helper-bound-ms "));
    const char* workerBound = strstr(commandLine, "--worker-bound-ms ");
    if (workerBound) hooks.bounds.workerMs = (DWORD)atol(workerBound + strlen("--worker-bound-ms "));
    const char* cleanupBound = strstr(commandLine, "--cleanup-bound-ms ");
    if (cleanupBound) hooks.bounds.fileCleanupMs = (DWORD)atol(cleanupBound + strlen("--cleanup-bound-ms "));
    DevicesAndPackagesCalls removals = *hooks.devicesAndPackages;
    if (strstr(commandLine, "--nodes-vanish")) {
        removals = InProcessDevicesAndPackages(&kVanishingDeviceCalls);
        hooks.systemKind = InProcessSystemKind;
    }
    FreshFolderCalls watchedFolders = kSystemFreshFolderCalls;
    SelfRemovalCalls selfRemoval = *hooks.selfRemoval;
    if (strstr(commandLine, "--names-squatted")) {
        gFolderCreationWatch.predictableNamesTaken = true;
        watchedFolders.createDirectory = WatchedCreateDirectory;
        removals.helperFolder = &watchedFolders;
        selfRemoval.freshFolders = &watchedFolders;
        hooks.selfRemoval = &selfRemoval;
    }
    hooks.devicesAndPackages = &removals;
    const char* outcome = strstr(commandLine, "--outcome-to ");
    if (outcome) {
        gOutcomePath = outcome + strlen("--outcome-to ");
        hooks.runOutcome = &kWrittenOutcomeCalls;
    }
    return RunUninstall(instance, showCommand, &hooks);
}
