// Where the device-node and driver-package phases run. On 64-bit Windows a 32-bit process may not
// remove device nodes (the class installer answers ERROR_IN_WOW64), so there the two phases run
// in a native x86_64 helper that the executable carries as a resource.
//   NeedsNativeHelper(isWow64, nativeMachine)  the decision, from what the system reports
//   RunningUnderWow64OnAmd64()                 asks the system
//   CreateHelperFolder(path)                   a fresh folder only SYSTEM and Administrators write
//   RunNativeHelperImage(image, size)          writes, runs and deletes the helper; kNativeHelper*
//   RemoveHelperFiles(folder, file)            deletes the helper's file and folder, waiting for a
//                                              just-ended image to let go; false if they stay
//   RunDeviceAndPackagePhases()                the two phases, in the helper or in-process
//   RunDeviceAndPackagePhasesWith(...)         the same with the decision and the image given
#pragma once
#include <windows.h>

enum {
    kNativeHelperRan = 0,
    kNativeHelperNotWritten = -1,
    kNativeHelperNotStarted = -2,
};

extern const char kNativeHelperUnusableRecord[];
// The helper folder's security: SYSTEM and Administrators full control, nothing inherited.
extern const char kHelperFolderSecurity[];

bool NeedsNativeHelper(bool isWow64, USHORT nativeMachine);
bool RunningUnderWow64OnAmd64();
bool CreateHelperFolder(const char* path);
int RunNativeHelperImage(const void* image, DWORD imageSize);
bool RemoveHelperFiles(const char* folder, const char* file);
void RunDeviceAndPackagePhases();
void RunDeviceAndPackagePhasesWith(bool useNativeHelper, const void* image, DWORD imageSize);
