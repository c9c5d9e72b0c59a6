// Where the device-node and driver-package phases run. On 64-bit Windows a 32-bit process may not
// remove device nodes (the class installer answers ERROR_IN_WOW64), so there the two phases run
// in a native x86_64 helper that the executable carries as a resource.
//   NeedsNativeHelper(isWow64, nativeMachine)  the decision, from what the system reports
//   RunningUnderWow64OnAmd64()                 asks the system
//   RunNativeHelperImage(image, size)          writes the helper into a fresh protected folder,
//                                              runs it (at most gWaitBounds.nativeHelperMs) and
//                                              deletes it; kNativeHelperRan only when it exited 0
//   RemoveHelperFiles(folder, file)            deletes the helper's file and folder, waiting for a
//                                              just-ended image to let go; false if they stay
//   kNativeHelperFolderPrefix, kNativeHelperFileName   where the helper runs:
//                                  "<Windows>\Temp\TarveqNative-...\tarveq_native_helper.exe"
//   RunDeviceAndPackagePhases()                the two phases, in the helper or in-process
//   RunDeviceAndPackagePhasesWith(...)         the same with the decision and the image given
#pragma once
#include <windows.h>

enum {
    kNativeHelperRan = 0,
    kNativeHelperNotWritten = -1,
    kNativeHelperNotStarted = -2,
    kNativeHelperFailed = -3,   // ended with another exit code: crashed, killed, could not load
    kNativeHelperStopped = -4,  // still running at its bound, then ended by this program
};

extern const char kNativeHelperFolderPrefix[];
extern const char kNativeHelperFileName[];

constexpr char kNativeHelperUnusableRecord[] =
    "Native helper could not be used; removing devices and packages in-process.\n";
constexpr char kNativeHelperStoppedRecord[] = "Native helper did not end in time and was stopped.\n";

bool NeedsNativeHelper(bool isWow64, USHORT nativeMachine);
bool RunningUnderWow64OnAmd64();
int RunNativeHelperImage(const void* image, DWORD imageSize);
bool RemoveHelperFiles(const char* folder, const char* file);
void RunDeviceAndPackagePhases();
void RunDeviceAndPackagePhasesWith(bool useNativeHelper, const void* image, DWORD imageSize);
