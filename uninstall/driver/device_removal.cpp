// Device-node removal: every node of every class, present or not, that lists an adapter ID.
#include "driver/device_removal.h"

#include "core/activity_log.h"
#include "driver/hardware_ids.h"

const DeviceSetupCalls kSystemDeviceSetupCalls = {
    .getClassDevs = SetupDiGetClassDevsA,
    .enumDeviceInfo = SetupDiEnumDeviceInfo,
    .getDeviceRegistryProperty = SetupDiGetDeviceRegistryPropertyA,
    .removeDevice = SetupDiRemoveDevice,
    .destroyDeviceInfoList = SetupDiDestroyDeviceInfoList,
};

enum ReadResult { kIdsRead, kNoIds, kNodeVanished, kReadFailed };

// Reads the node's SPDRP_HARDWAREID list into a LocalAlloc'd buffer (*list, NULL when none) and
// its size as the system returned it, cut to what was allocated.
static ReadResult ReadHardwareIds(const DeviceSetupCalls* calls, HDEVINFO devices,
                                  SP_DEVINFO_DATA* node, BYTE** list, DWORD* listSize)
{
    BYTE* buffer = NULL;
    DWORD bufferSize = 0;
    for (;;) {
        DWORD requiredSize = 0;
        if (calls->getDeviceRegistryProperty(devices, node, SPDRP_HARDWAREID, NULL, buffer,
                                             bufferSize, &requiredSize)) {
            *list = buffer;
            *listSize = requiredSize < bufferSize ? requiredSize : bufferSize;
            return kIdsRead;
        }
        DWORD error = GetLastError();
        if (buffer) LocalFree(buffer);
        buffer = NULL;
        if (error == ERROR_INVALID_DATA) {
            SetLastError(error);
            return kNoIds;
        }
        // Removing a composite adapter's parent node takes its interface nodes with it, while
        // they are still members of this set: their reads answer ERROR_NO_SUCH_DEVINST. Only
        // such nodes are passed over; any other failure still ends the scan.
        if (error == ERROR_NO_SUCH_DEVINST) {
            SetLastError(error);
            return kNodeVanished;
        }
        // A size that does not grow, or memory that cannot be had, would repeat the query forever.
        if (error == ERROR_INSUFFICIENT_BUFFER && requiredSize > bufferSize) {
            buffer = (BYTE*)LocalAlloc(LPTR, requiredSize);
            if (buffer) {
                bufferSize = requiredSize;
                continue;
            }
            error = GetLastError();
        }
        LogMessage("%s", kPropertyReadFailedRecord);
        SetLastError(error);
        return kReadFailed;
    }
}

static void RemoveIfAdapter(const DeviceSetupCalls* calls, HDEVINFO devices,
                            SP_DEVINFO_DATA* node, const BYTE* list, DWORD listSize)
{
    DWORD position = 0;
    char id[MAX_PATH];
    // Every identifier is tested: a further match makes a further removal attempt.
    while (NextHardwareId(list, listSize, &position, id, sizeof id)) {
        if (!IsAdapterHardwareId(id)) continue;
        if (calls->removeDevice(devices, node))
            LogMessage("%s", kDeviceRemovedRecord);
        else
            LogMessage("%s", kDeviceNotRemovedRecord);
    }
}

DWORD RemoveAdapterDevices(const DeviceSetupCalls* calls)
{
    // Without DIGCF_PRESENT: the nodes of adapters that are not plugged in go as well.
    HDEVINFO devices = calls->getClassDevs(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE) {
        LogMessage("%s", kNoDeviceSetRecord);
        return 0;
    }

    SP_DEVINFO_DATA node;
    node.cbSize = sizeof node;
    bool endedByEnumeration = true;
    for (DWORD index = 0; calls->enumDeviceInfo(devices, index, &node); ++index) {
        BYTE* list = NULL;
        DWORD listSize = 0;
        ReadResult read = ReadHardwareIds(calls, devices, &node, &list, &listSize);
        if (read == kReadFailed) {
            endedByEnumeration = false;
            break;
        }
        // No record for a vanished node, as none for one without IDs: the removal that took it
        // along has its record already, and a node removed meanwhile by anyone else is no
        // failure of this run.
        if (read == kNoIds || read == kNodeVanished) continue;
        RemoveIfAdapter(calls, devices, &node, list, listSize);
        LocalFree(list);
    }
    if (endedByEnumeration) {
        DWORD error = GetLastError();
        if (error != 0 && error != ERROR_NO_MORE_ITEMS) LogMessage("%s", kEnumerationFailedRecord);
    }

    DWORD result = GetLastError();
    calls->destroyDeviceInfoList(devices);
    return result;
}
