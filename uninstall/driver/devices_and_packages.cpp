// Devices and packages: where the two Setup API phases run, and the phases themselves.
#include "driver/devices_and_packages.h"

#include "core/activity_log.h"
#include "driver/native_helper.h"
#include "core/system_kind.h"
#include "driver/driver_packages.h"
#include "res/resource_ids.h"

const DevicesAndPackagesCalls kSystemDevicesAndPackagesCalls = {
    .nativeHelperImage = CarriedNativeHelperImage,
    .helperFolder = &kSystemFreshFolderCalls,
    .deviceSetup = &kSystemDeviceSetupCalls,
};

const void* CarriedNativeHelperImage(DWORD* imageSize)
{
    *imageSize = 0;
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_NATIVE_HELPER), (LPCSTR)RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
    if (!loaded) return NULL;
    *imageSize = SizeofResource(NULL, resource);
    return LockResource(loaded);
}

void RemoveDevicesAndPackages(RunJournal* journal, DWORD helperBoundMs, SystemKind kind, const DevicesAndPackagesCalls* calls)
{
    if (kind.nativeHelperNeeded) {
        DWORD imageSize = 0;
        const void* image = calls->nativeHelperImage(&imageSize);
        // The helper takes the bitness the run's places were filled with instead of asking for
        // itself.
        if (RunNativeHelperImage(journal, image, imageSize, kind.is64BitSystem, helperBoundMs, calls->helperFolder) ==
            kNativeHelperRan)
            return;
        LogFailure(journal, "%s", kNativeHelperUnusableRecord);
    }
    RemoveAdapterDevices(journal, calls->deviceSetup);
    RemoveDriverPackages(journal);
}
