// The native helper: where WOW64 refuses them, the 32-bit uninstaller hands it the two Setup API
// phases (see core/system_kind.h).
// It takes no input: the identifiers, package names and paths it works on are all constants, and
// it appends its records to the same install log as the uninstaller.
#include <windows.h>

#include "core/install_paths.h"
#include "core/redirection_guard.h"
#include "core/system_dlls.h"
#include "core/system_kind.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // A crash ends the helper at once with its exception code, which the uninstaller reads,
    // instead of waiting in an error dialog for a user who never sees this hidden process.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Started in the system directory; its later DLL loads by name look nowhere else either.
    LimitDllSearchToSystem();
    EnableRedirectionGuard();
    FillInstallPaths(&gInstallPaths, Is64BitSystem());
    RemoveAdapterDevices();
    RemoveDriverPackages();
    return 0;
}
