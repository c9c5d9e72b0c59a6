// Self-removal: what is left of the install directory goes after the exit, through the folder
// the clean-up checked, never by its path again; then the script that did it goes too.
//   kSelfRemovalScriptName, kSelfRemovalFolderPrefix   "uninstall_temp.bat", in a fresh folder
//                                 "<Windows>\Temp\TarveqRemoval-..." that only SYSTEM and
//                                 Administrators can write
//   kSelfRemovalInterpreterFileName, kSelfRemovalPauseFileName
//                                 "cmd.exe" and "timeout.exe", each run from the system directory
//   kSelfRemovalRemoverFileName   "tarveq_remover.exe": the remover, written beside the script
//   kSelfRemovalScriptFormat, kSelfRemovalCommandFormat, kRemoverLineFormat
//                                 the script's lines, the interpreter's command line, and the
//                                 script's line that runs the remover with the two handles it
//                                 inherits (this process, to wait for its end; the install
//                                 directory, to remove)
//   SelfRemovalCalls              where the fresh folder goes and the remover's image, so that a
//                                 test can move, watch or starve them; kSystemSelfRemovalCalls
//   CarriedRemoverImage(&size)    the remover this executable carries as a resource; NULL (size
//                                 0) without one
//   FormatSelfRemovalScript(...)  the script text (LF line ends, before text-mode translation),
//                                 its pause run by the system's timeout.exe named by full path;
//                                 0, or -1 (and an empty text) when it does not fit
//   FormatSelfRemovalCommand(...) the interpreter's command line that runs the script and then
//                                 removes its folder; 0, or -1 (and an empty text)
//   FormatRemoverLine(...)        the remover's line; 0, or -1 (and an empty text)
//   ReadRemoverCommandLine(commandLine, &uninstaller, &installDir)
//                                 those two handles, read back by the remover; false when the word
//                                 is missing, malformed, or followed by anything
//   LaunchSelfRemoval(journal, checkedInstallDir, calls)
//                                 writes the script (and, when the clean-up left a checked install
//                                 directory, the remover) into their fresh folder and starts the
//                                 script without waiting, the two handles inheritable by it;
//                                 kSelfRemovalStarted, or the failure, recorded with the system's
//                                 error (and neither script nor folder left behind)
//   RemoverMain(commandLine)      the remover's run: waits for the uninstaller's end (within
//                                 kRemoverExitWaitMs), removes everything below the handle and the
//                                 folder itself (within kRemoverWalkMs); its exit code
//   k...Record                    those records (formats: the folder or script, then the error)
#pragma once
#include <windows.h>
#include <stddef.h>

#include "core/protected_folder.h"

extern const char kSelfRemovalScriptName[];
extern const char kSelfRemovalFolderPrefix[];
extern const char kSelfRemovalInterpreterFileName[];
extern const char kSelfRemovalPauseFileName[];
extern const char kSelfRemovalRemoverFileName[];
// the timeout program's path, the pause's seconds, the remover's line (or none), the script, its
// folder
extern const char kSelfRemovalScriptFormat[];
// the script, its folder
extern const char kSelfRemovalCommandFormat[];
// the remover's path, the uninstaller's process handle, the install directory's handle
extern const char kRemoverLineFormat[];
extern const char kRemoverWord[];

enum {
    kSelfRemovalStarted = 0,
    kSelfRemovalNoFolder = -1,    // no fresh protected folder for the script
    kSelfRemovalNotWritten = -2,  // the script or the remover could not be written whole
    kSelfRemovalNotStarted = -3,  // the interpreter could not be started (or named)
};

// ERROR_BAD_ARGUMENTS, as the native helper's: started without the two handles, it did nothing.
constexpr DWORD kRemoverExitWithoutHandles = 160;
// It removed what it could, and its walk ended within its bound.
constexpr DWORD kRemoverDone = 0;
// Its walk was still going at its bound: the process ended it there.
constexpr DWORD kRemoverWalkStopped = 1460;  // ERROR_TIMEOUT

constexpr char kSelfRemovalNoFolderRecord[] = "LaunchSelfRemoval: No folder for the script in %s, error %lu\n";
constexpr char kSelfRemovalNotWrittenRecord[] = "LaunchSelfRemoval: Script not written: %s, error %lu\n";
constexpr char kSelfRemovalNotStartedRecord[] = "LaunchSelfRemoval: Script not started: %s, error %lu\n";

struct SelfRemovalCalls {
    // Where the script's fresh folder goes and how it is made (core/protected_folder.h).
    const FreshFolderCalls* freshFolders;
    // As CarriedRemoverImage: the remover's image and its size.
    const void* (*removerImage)(DWORD* imageSize);
    // As GetCurrentProcess: the process whose end the remover waits for (its image may be in the
    // install directory).
    HANDLE(WINAPI* endingProcess)();
};

extern const SelfRemovalCalls kSystemSelfRemovalCalls;

const void* CarriedRemoverImage(DWORD* imageSize);
int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* timeoutPath,
                            const char* removerLine, const char* scriptPath, const char* scriptFolder);
int FormatSelfRemovalCommand(char* commandLine, size_t commandLineSize, const char* scriptPath,
                             const char* scriptFolder);
int FormatRemoverLine(char* line, size_t lineSize, const char* removerPath, HANDLE uninstaller,
                      HANDLE installDir);
bool ReadRemoverCommandLine(const char* commandLine, HANDLE* uninstaller, HANDLE* installDir);
struct RunJournal;

int LaunchSelfRemoval(RunJournal* journal, HANDLE checkedInstallDir, const SelfRemovalCalls* calls);
DWORD RemoverMain(const char* commandLine);
