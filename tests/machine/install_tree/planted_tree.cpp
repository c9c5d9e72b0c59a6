#include "planted_tree.h"

#include <windows.h>

#include "carried_helper.h"
#include "install_tree.h"
#include "machine_places.h"
#include "test_support.h"

const char kOldInstallLog[] =
    "2025-03-14 10:21:07.118######\r\nInstall Tarveqwlan650 driver package: oem3.inf\r\n"
    "2025-03-14 10:21:07.904######\r\nInstall Tarveqwlan620 driver package: oem4.inf\r\n"
    "2025-03-14 10:21:08.377######\r\nService Pellorin installed\r\n";
const char kProgramFile[] = "TarveqUtility.dll";
const char kDriverFile[] = "drivers\\win10\\x64\\tarveqwlan650.sys";
const char kDecoyFile[] = "decoy.txt";

bool PlantInstallTree(const MachineOptions& options, std::string* problem)
{
    const MachinePlaces& places = Places();
    // Appends the last Windows error to the name of the step that failed; what earlier steps made
    // is not undone.
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what + ": error " + WindowsErrorText(GetLastError());
        return false;
    };
    // A grown machine's install directory is that many files in ten folders, each with a .log.
    if (options.installDirFiles >= 0) {
        // Zero also takes this branch; only a negative count gives the usual tree.
        if (!MakeBulkInstallTree(places.installDir, options.installDirFiles))
            return fail("the install tree " + places.installDir);
    } else if (!MakeInstallTree(places.installDir, kTypicalInstallEntries)) {
        return fail("the install tree " + places.installDir);
    }
    if (!WriteWholeFile(places.installLogPath, kOldInstallLog)) return fail(places.installLogPath);
    // The FALSE lets the copy replace an uninstaller already at that path.
    if (!CopyFileA(options.uninstallerSource.c_str(), places.installedUninstaller.c_str(), FALSE))
        return fail(places.installedUninstaller + " from " + options.uninstallerSource);
    std::string why;
    if (!options.helperStandIn.empty() &&
        !CarryInPlaceOfTheHelper(places.installedUninstaller, options.helperStandIn, &why))
        return fail("the helper's stand-in: " + why);
    if (!MakeInstallTree(places.decoyInstallDir, {kDecoyFile})) return fail(places.decoyInstallDir);
    return true;
}
