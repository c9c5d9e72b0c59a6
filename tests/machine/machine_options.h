// What the installed machine is built with: the uninstaller it gets, and how much bigger than
// usual it is. Every behaviour's plant step takes it.
#pragma once
#include <string>

struct MachineOptions {
    std::string uninstallerSource;  // Windows path of the executable copied in as uninstall.exe
    std::string helperStandIn;      // Windows path of a program it carries in place of its native
                                    // helper; "" leaves the helper it has
    std::string fixturesDir;        // where package_service.exe and notice_reader.exe are
    int extraDeviceNodes = 0;       // unrelated device nodes added to the usual ones
    int oemInfFiles = -1;           // oemN.inf files in all, the package's three last; -1: usual
    int installDirFiles = -1;       // that many files in ten folders in place of the usual tree
    bool services = true;           // the three services registered and running
    bool noticeReader = true;       // the package's component that reads the notice, running
};

// A fixture program of options.fixturesDir, as a Windows path.
inline std::string FixtureFile(const MachineOptions& options, const char* name)
{
    return options.fixturesDir + "\\" + name;
}
