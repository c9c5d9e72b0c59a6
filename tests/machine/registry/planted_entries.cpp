/*
 * Creates the policy key and then the three uninstall entries, stopping at the first failure and
 * leaving what was already made. The package's entry and its neighbour both name the installed
 * uninstaller; the other kind's entry names one in the decoy directory.
 */
#include "planted_entries.h"

#include <windows.h>

#include "machine_places.h"
#include "registry_entries.h"
#include "test_support.h"

bool PlantRegistryEntries(std::string* problem)
{
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what + ": error " + WindowsErrorText(GetLastError());
        return false;
    };
    const MachinePlaces& places = Places();
    if (!CreatePolicyKey(true)) return fail("policy key");
    if (!CreateUninstallEntry(places.uninstallEntry, places.installedUninstaller))
        return fail("uninstall entry");
    if (!CreateUninstallEntry(places.neighbourEntry, places.installedUninstaller))
        return fail("neighbouring uninstall entry");
    if (!CreateUninstallEntry(places.decoyUninstallEntry, places.decoyInstallDir + "\\uninstall.exe"))
        return fail("the other kind's uninstall entry");
    return true;
}
