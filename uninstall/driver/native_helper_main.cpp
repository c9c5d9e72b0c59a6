// The native helper: where WOW64 refuses them, the 32-bit uninstaller hands it the two Setup API
// phases (see driver/devices_and_packages.h).
// Its one input is the bitness the uninstaller filled its places with, on its command line, so
// that it appends its records to the uninstaller's own install log; the identifiers, package
// names and paths are all constants.
#include <windows.h>
#include <string.h>

#include "core/install_paths.h"
#include "driver/native_helper.h"
#include "core/path_join.h"
#include "core/run_journal.h"
#include "core/redirection_guard.h"
#include "core/system_dlls.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // A crash ends the helper at once with its exception code, which the uninstaller reads,
    // instead of waiting in an error dialog for a user who never sees this hidden process.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Started in the system directory; its later DLL loads by name look nowhere else either.
    LimitDllSearchToSystem();
    EnableRedirectionGuard(&kSystemRedirectionGuardCalls);
    // Without the uninstaller's choice its records would have no known place: nothing is done,
    // and the uninstaller, seeing the exit code, does the phases itself.
    bool is64BitSystem = false;
    if (!ReadHelperCommandLine(GetCommandLineA(), &is64BitSystem)) return (int)kNativeHelperExitWithoutChoice;
    InstallPaths paths;
    FillInstallPaths(&paths, is64BitSystem);
    // Its records go into the uninstaller's install log.
    RunJournal journal;
    StartJournal(&journal, paths.logPath);
    RemoveAdapterDevices(&journal, &kSystemDeviceSetupCalls);
    RemoveDriverPackages(&journal);
    // What it removed and what failed go to the uninstaller's outcome, beside this image in the
    // folder only administrators write, which the uninstaller reads and removes.
    char outcome[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, outcome, sizeof outcome);
    char* slash = length > 0 && length < sizeof outcome ? strrchr(outcome, '\\') : NULL;
    if (slash) {
        *slash = '\0';
        char path[MAX_PATH];
        if (JoinPath(path, sizeof path, outcome, kOutcomeFileName)) WriteOutcomeFile(path, &journal.outcome);
    }
    return 0;
}
