// One end-to-end scenario's machine and the uninstaller's run on it.
//   kSystemDir                    where Programs and Features starts an uninstaller from
//   InstalledOptions()            the installed machine with the uninstaller under test
//   BuildMachine(options)         builds it; a fatal failure when a piece cannot be made
//   NativeHelperExpected()        the run hands devices and packages to the native helper
//   ToolFolder()                  where the uninstaller under test finds the system's tools
//   UninstallerFixturePath(name)  a fixture built as the uninstaller under test is (32 or 64 bits)
//   RunInstalled(args, dir)       runs the installed uninstaller (at most a minute)
//   RunOutsideTheInstallDir()     runs the uninstaller under test from where it was built
//   ExpectCleanExit(run)          it ran to its end and exited 0
//   HoldFile(path, share)         opens a file for reading with that sharing, to hold it open
//   RunWithTheLogHeld(share, args, &log)   RunInstalled from the system directory with the install
//                                 log held open with that sharing through the run; the log as it
//                                 stood at the exit, read through the held handle
//   kNoticeAcknowledged, NoticeReaderReport()   what the notice reader reports once it has
//                                 seen the notice and acknowledged it; its report
#pragma once
#include <windows.h>

#include <string>

#include "machine_model.h"

extern const char kSystemDir[];
extern const char kNoticeAcknowledged[];

MachineOptions InstalledOptions();
void BuildMachine(const MachineOptions& options);
bool NativeHelperExpected();
std::string ToolFolder();
std::string UninstallerFixturePath(const char* name);
UninstallRun RunInstalled(const std::string& arguments, const char* currentDirectory);
UninstallRun RunOutsideTheInstallDir();
void ExpectCleanExit(const UninstallRun& run);
HANDLE HoldFile(const std::string& path, DWORD share);
UninstallRun RunWithTheLogHeld(DWORD share, const std::string& arguments, std::string* log);
std::string NoticeReaderReport();
