/*
 * Works out once where the package and its decoys live on this Windows and hands out that one
 * result. The package's place and the decoy's are the same two paths swapped by the kind of
 * Windows, so the decoy sits where the other kind would install.
 */
#include "machine_places.h"

#include <windows.h>

#include "published_texts.h"
#include "registry_entries.h"

static MachinePlaces MakePlaces()
{
    SYSTEM_INFO info;
    // Reports the real processor even to a 32-bit process on 64-bit Windows, where GetSystemInfo
    // would describe the emulated one.
    GetNativeSystemInfo(&info);
    MachinePlaces places;
    places.windows64 = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                       info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    const std::string programFiles32 = published::kProgramsFolder64BitSystem;
    const std::string programFiles = published::kProgramsFolder32BitSystem;
    const std::string installDirName = std::string("\\") + published::kInstallDirName;
    places.installDir = (places.windows64 ? programFiles32 : programFiles) + installDirName;
    places.decoyInstallDir = (places.windows64 ? programFiles : programFiles32) + installDirName;
    places.installedUninstaller = places.installDir + "\\uninstall.exe";
    places.installLogPath = places.installDir + "\\" + published::kInstallLogFileName;
    places.uninstallEntry = places.windows64 ? kUninstallEntryWow64Path : kUninstallEntryNativePath;
    places.decoyUninstallEntry = places.windows64 ? kUninstallEntryNativePath : kUninstallEntryWow64Path;
    // A neighbour of the package's entry in the installed-programs list, with a name that begins
    // like it: deleting the entry must not take its siblings.
    places.neighbourEntry = places.uninstallEntry + ".Tools";
    return places;
}

const MachinePlaces& Places()
{
    // Built on the first call and kept for the life of the process, so returned references stay
    // valid.
    static const MachinePlaces places = MakePlaces();
    return places;
}

std::string InInstallDir(const char* relative)
{
    return Places().installDir + "\\" + relative;
}

