// The native helper's run: its image written, started, waited for and removed. Windows refuses
// device removal to a WOW64 process (the class installer answers ERROR_IN_WOW64), so where the
// 32-bit uninstaller runs under WOW64 and the system runs x64 code, the device-node and
// driver-package phases run in a native x86_64 helper that the executable carries as a resource
// (the choice is RemoveDevicesAndPackages', in driver/devices_and_packages.h).
//   RunNativeHelperImage(journal, image, size, is64BitSystem, boundMs, freshFolders)
//                                              writes the helper into a fresh protected folder
//                                              (made through freshFolders), runs it (at most
//                                              boundMs, the run's WaitBounds.nativeHelperMs,
//                                              core/time_limits.h) with the bitness this
//                                              run's places were filled with on its command
//                                              line, and deletes it; kNativeHelperRan
//                                              only when it exited 0. Every failure, and a helper
//                                              file or folder left behind, is recorded with its cause
//   kNativeHelperExitWithoutChoice             the helper's exit code when its command line holds
//                                              no bitness it can read: it did nothing
//   RemoveHelperFiles(folder, file)            deletes the helper's file and folder, retrying while
//                                              a just-ended image lets go (kHelperFilesRetry...);
//                                              false if they stay
//   kNativeHelperFolderPrefix, kNativeHelperFileName   where the helper runs:
//                                  "<Windows>\Temp\TarveqNative-...\tarveq_native_helper.exe"
//   k...Record                                 the records of each failure
//   FormatHelperCommandLine(commandLine, size, program, is64BitSystem)
//                                              the helper's command line: the program, quoted,
//                                              and the word of the bitness the uninstaller filled
//                                              its places with; false when it does not fit
//   ReadHelperCommandLine(commandLine, &is64BitSystem)
//                                              that bitness, read back by the helper
//                                              (driver/native_helper_main.cpp); false when the
//                                              word is missing, unknown or followed by anything
//   kHelper64BitWord, kHelper32BitWord         the two words
#pragma once
#include <windows.h>
#include <stddef.h>

#include "core/protected_folder.h"

enum {
    kNativeHelperRan = 0,
    kNativeHelperNotWritten = -1,
    kNativeHelperNotStarted = -2,
    kNativeHelperFailed = -3,   // ended with another exit code: crashed, killed, could not load
    kNativeHelperStopped = -4,  // still running at its bound, then ended by this program
};

// ERROR_BAD_ARGUMENTS: a code no crash, kill or failed load ends the helper with.
constexpr DWORD kNativeHelperExitWithoutChoice = 160;

extern const char kNativeHelperFolderPrefix[];
extern const char kNativeHelperFileName[];

constexpr char kNativeHelperNoFolderRecord[] = "Native helper has no folder in %s, error %lu.\n";
constexpr char kNativeHelperNotWrittenRecord[] = "Native helper could not be written: %s, error %lu.\n";
constexpr char kNativeHelperNotStartedRecord[] = "Native helper could not be started, error %lu.\n";
constexpr char kNativeHelperExitCodeRecord[] = "Native helper ended with exit code 0x%08lX.\n";
constexpr char kNativeHelperStoppedRecord[] = "Native helper did not end in time and was stopped.\n";
constexpr char kNativeHelperLeftBehindRecord[] = "Native helper left behind: %s\n";

// The x64 helper must not ask for itself: on ARM64 the system tells it AMD64 while it tells the
// 32-bit uninstaller x86, and the two would fill different places.
constexpr char kHelper64BitWord[] = "/install-paths:64-bit";
constexpr char kHelper32BitWord[] = "/install-paths:32-bit";

bool FormatHelperCommandLine(char* commandLine, size_t size, const char* program, bool is64BitSystem);
bool ReadHelperCommandLine(const char* commandLine, bool* is64BitSystem);
struct RunJournal;

int RunNativeHelperImage(RunJournal* journal, const void* image, DWORD imageSize, bool is64BitSystem, DWORD boundMs,
                         const FreshFolderCalls* freshFolders);
bool RemoveHelperFiles(const char* folder, const char* file);
