// Self-removal: the batch script that removes the install directory and itself after the exit.
//   kSelfRemovalScriptName, kSelfRemovalFolderPrefix   "uninstall_temp.bat", in a fresh folder
//                                 "<Windows>\Temp\TarveqRemoval-..." that only SYSTEM and
//                                 Administrators can write
//   kSelfRemovalInterpreterFileName, kSelfRemovalPauseFileName
//                                 "cmd.exe" and "timeout.exe", each run from the system directory
//   kSelfRemovalScriptFormat, kSelfRemovalCommandFormat
//                                 the script's lines and the interpreter's command line
//   FormatSelfRemovalScript(...)  the script text (LF line ends, before text-mode translation),
//                                 its pause run by the system's timeout.exe named by full path;
//                                 0, or -1 (and an empty text) when it does not fit
//   FormatSelfRemovalCommand(...) the interpreter's command line that runs the script and then
//                                 removes its folder; 0, or -1 (and an empty text)
//   LaunchSelfRemoval(paths, freshFolders)
//                                 writes the script into its fresh folder (made through the
//                                 calls given, core/protected_folder.h) and starts it without
//                                 waiting; kSelfRemovalStarted, or the failure, recorded with the
//                                 system's error (and neither script nor folder left behind)
//   k...Record                    those records (formats: the folder or script, then the error)
#pragma once
#include <stddef.h>
#include "core/install_paths.h"
#include "core/protected_folder.h"

extern const char kSelfRemovalScriptName[];
extern const char kSelfRemovalFolderPrefix[];
extern const char kSelfRemovalInterpreterFileName[];
extern const char kSelfRemovalPauseFileName[];
// the timeout program's path, the pause's seconds, the install directory, the script, its folder
extern const char kSelfRemovalScriptFormat[];
// the script, its folder
extern const char kSelfRemovalCommandFormat[];

enum {
    kSelfRemovalStarted = 0,
    kSelfRemovalNoFolder = -1,    // no fresh protected folder for the script
    kSelfRemovalNotWritten = -2,  // the script could not be written whole
    kSelfRemovalNotStarted = -3,  // the interpreter could not be started (or named)
};

constexpr char kSelfRemovalNoFolderRecord[] = "LaunchSelfRemoval: No folder for the script in %s, error %lu\n";
constexpr char kSelfRemovalNotWrittenRecord[] = "LaunchSelfRemoval: Script not written: %s, error %lu\n";
constexpr char kSelfRemovalNotStartedRecord[] = "LaunchSelfRemoval: Script not started: %s, error %lu\n";

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* timeoutPath,
                            const char* installDir, const char* scriptPath, const char* scriptFolder);
int FormatSelfRemovalCommand(char* commandLine, size_t commandLineSize, const char* scriptPath,
                             const char* scriptFolder);
int LaunchSelfRemoval(const InstallPaths* paths, const FreshFolderCalls* freshFolders);
