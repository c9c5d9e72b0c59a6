// Where the package lives on the installed machine, and the files it is known by.
//   MachinePlaces, Places()     the package's places on this kind of Windows, and the other
//                               kind's places (decoys that must stay)
//   InInstallDir(relative)      a path inside the install directory
// The files the package is known by live with the behaviour they belong to (the install tree's,
// the services' log, the notice reader).
#pragma once
#include <string>
#include <vector>

// A 32-bit package installs into "Program Files (x86)" and registers under WOW6432Node on 64-bit
// Windows, and into "Program Files" without WOW6432Node on 32-bit Windows. The kind is the
// running system's; registry paths are in the 64-bit view there, where WOW6432Node is spelled out.
struct MachinePlaces {
    bool windows64 = false;
    std::string installDir;            // ...\TARVEQ
    std::string installedUninstaller;  // installDir\uninstall.exe
    std::string installLogPath;        // installDir\install_log.txt
    std::string uninstallEntry;        // HKLM path of the package's entry
    std::string neighbourEntry;        // a sibling entry whose name begins like it
    std::string decoyInstallDir;       // the other kind's install directory, with kDecoyFile
    std::string decoyUninstallEntry;   // the other kind's entry
};
const MachinePlaces& Places();
std::string InInstallDir(const char* relative);
