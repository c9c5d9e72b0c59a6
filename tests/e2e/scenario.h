// One end-to-end scenario's machine and the uninstaller's run on it.
//   kSystemDir                    where Programs and Features starts an uninstaller from
//   InstalledOptions()            the installed machine with the uninstaller under test
//   BuildMachine(options)         builds it; a fatal failure, naming the step and its cause, when
//                                 a piece cannot be made; the notice reader it starts is this
//                                 scenario's (NoticeReaderReport)
//   NativeHelperExpected()        the run hands devices and packages to the native helper
//   ToolFolder()                  where the uninstaller under test finds the system's tools
//   UninstallerFixturePath(name)  a fixture built as the uninstaller under test is (32 or 64 bits)
//   RunInstalled(args, dir)       runs the installed uninstaller (at most kUninstallRunBoundMs)
//   RunOutsideTheInstallDir()     runs the uninstaller under test from where it was built
//   ExpectCleanExit(run)          it ran to its end and exited 0 (how it went, when it did not)
//   HoldFile(path, share)         opens a file for reading with that sharing, to hold it open
//   RunWithTheLogHeld(share, args, &log)   RunInstalled from the system directory with the install
//                                 log held open with that sharing through the run; the log as it
//                                 stood at the exit, read through the held handle
//   NoticeReaderReport()          the report of this scenario's notice reader, once it has ended
//                                 (notice_checks.h: kNoticeSeenAndAcknowledged is what it says
//                                 when it has seen the run's command and acknowledged it)
//   ExpectNoScriptStarted(run)    right after the exit, nothing the run started still runs: a
//                                 self-removal script, had one been started, would be waiting out
//                                 its two seconds
#pragma once
#include <windows.h>

#include <string>

#include "machine_model.h"
#include "notice_checks.h"

extern const char kSystemDir[];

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
void ExpectNoScriptStarted(const UninstallRun& run);
