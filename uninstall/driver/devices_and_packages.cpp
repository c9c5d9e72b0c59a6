// Devices and packages: where the two Setup API phases run, and the phases themselves.
#include "driver/devices_and_packages.h"

#include "core/activity_log.h"
#include "core/native_helper.h"
#include "core/system_kind.h"
#include "driver/driver_packages.h"
#include "res/resource_ids.h"

const DevicesAndPackagesCalls kSystemDevicesAndPackagesCalls = {
    .nativeHelperNeeded = NativeHelperNeededHere,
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

void RemoveDevicesAndPackages(DWORD helperBoundMs, const DevicesAndPackagesCalls* calls)
{
    if (calls->nativeHelperNeeded()) {
        DWORD imageSize = 0;
        const void* image = calls->nativeHelperImage(&imageSize);
        // The preparation filled the places with Is64BitSystem(): the same question in this same
        // process has the same answer, which the helper then takes instead of asking for itself.
        if (RunNativeHelperImage(image, imageSize, Is64BitSystem(), helperBoundMs, calls->helperFolder) ==
            kNativeHelperRan)
            return;
        LogFailure("%s", kNativeHelperUnusableRecord);
    }
    RemoveAdapterDevices(calls->deviceSetup);
    RemoveDriverPackages();
}
