// Devices and packages: the adapters' device nodes and the package's driver packages removed, in
// the native helper where WOW64 refuses device removal to this process and the system runs x64
// code (NeedsNativeHelper, in core/system_kind.h), in-process elsewhere and whenever the helper
// did not do its work (whatever it did before it failed or was stopped is safe to do again).
//   DevicesAndPackagesCalls     the helper's image, and the calls of each place;
//                               kSystemDevicesAndPackagesCalls the real ones
//   RemoveDevicesAndPackages(journal, helperBoundMs, kind, calls)
//                               the two phases, in the helper where the run's kind says it is
//                               needed (within helperBoundMs, the run's WaitBounds.nativeHelperMs,
//                               and with the kind's bitness) or in-process
//   CarriedNativeHelperImage(&size)
//                               the helper this executable carries as a resource; NULL (size 0)
//                               without one
//   kNativeHelperUnusableRecord the record of the fallback to the in-process phases
#pragma once
#include <windows.h>

#include "core/protected_folder.h"
#include "core/system_kind.h"
#include "driver/device_removal.h"

struct DevicesAndPackagesCalls {
    // As CarriedNativeHelperImage: the helper's image and its size.
    const void* (*nativeHelperImage)(DWORD* imageSize);
    // Where the helper is written (core/protected_folder.h).
    const FreshFolderCalls* helperFolder;
    // The in-process device phase's Setup API calls (driver/device_removal.h).
    const DeviceSetupCalls* deviceSetup;
};

extern const DevicesAndPackagesCalls kSystemDevicesAndPackagesCalls;

constexpr char kNativeHelperUnusableRecord[] =
    "Native helper could not be used; removing devices and packages in-process.\n";

const void* CarriedNativeHelperImage(DWORD* imageSize);
struct RunJournal;

void RemoveDevicesAndPackages(RunJournal* journal, DWORD helperBoundMs, SystemKind kind, const DevicesAndPackagesCalls* calls);
