// Device-node removal: every node of every class, present or not, that lists an adapter ID.
#include "driver/device_removal.h"

#include "core/last_error.h"
#include "core/run_journal.h"

#include <string.h>
#include "driver/hardware_ids.h"

const DeviceSetupCalls kSystemDeviceSetupCalls = {
    .getClassDevs = SetupDiGetClassDevsA,
    .enumDeviceInfo = SetupDiEnumDeviceInfo,
    .getDeviceRegistryProperty = SetupDiGetDeviceRegistryPropertyA,
    .removeDevice = SetupDiRemoveDevice,
    .destroyDeviceInfoList = SetupDiDestroyDeviceInfoList,
    .getDeviceInstallParams = SetupDiGetDeviceInstallParamsA,
};

enum ReadResult { kIdsRead, kNoIds, kNodeVanished, kReadFailed };

// Reads the node's SPDRP_HARDWAREID list into a LocalAlloc'd buffer (*list, NULL when none) and
// its size as the system returned it, cut to what was allocated.
static ReadResult ReadHardwareIds(RunJournal* journal, const DeviceSetupCalls* calls, HDEVINFO devices,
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
        KeepingLastError([&] { if (buffer) LocalFree(buffer); });
        buffer = NULL;
        DWORD error = GetLastError();
        if (error == ERROR_INVALID_DATA) return kNoIds;
        // Removing a composite adapter's parent node takes its interface nodes with it, while
        // they are still members of this set: their reads answer ERROR_NO_SUCH_DEVINST. Only
        // such nodes are passed over; any other failure still ends the scan.
        if (error == ERROR_NO_SUCH_DEVINST) return kNodeVanished;
        // A size that does not grow, or memory that cannot be had, would repeat the query forever.
        if (error == ERROR_INSUFFICIENT_BUFFER && requiredSize > bufferSize) {
            buffer = (BYTE*)LocalAlloc(LPTR, requiredSize);
            if (buffer) {
                bufferSize = requiredSize;
                continue;
            }
        }
        LogFailure(journal, "%s", kPropertyReadFailedRecord);
        return kReadFailed;
    }
}

// A node whose driver could not be unloaded goes on working until Windows restarts: its install
// parameters say so after the removal.
static void NoteRestartNeeded(RunJournal* journal, const DeviceSetupCalls* calls, HDEVINFO devices,
                              SP_DEVINFO_DATA* node)
{
    KeepingLastError([&] {
        SP_DEVINSTALL_PARAMS_A params;
        memset(&params, 0, sizeof params);
        params.cbSize = sizeof params;
        if (calls->getDeviceInstallParams(devices, node, &params) &&
            (params.Flags & (DI_NEEDREBOOT | DI_NEEDRESTART))) {
            CountOutcome(journal, kRestartsNeeded);
            LogMessage(journal, "%s", kDeviceNeedsRestartRecord);
        }
    });
}

static void RemoveIfAdapter(RunJournal* journal, const DeviceSetupCalls* calls, HDEVINFO devices,
                            SP_DEVINFO_DATA* node, const BYTE* list, DWORD listSize)
{
    DWORD position = 0;
    char id[MAX_PATH];
    // Every identifier is tested: a further match makes a further removal attempt.
    while (NextHardwareId(list, listSize, &position, id, sizeof id)) {
        if (!IsAdapterHardwareId(id)) continue;
        if (calls->removeDevice(devices, node)) {
            CountOutcome(journal, kDevicesRemoved);
            LogMessage(journal, "%s", kDeviceRemovedRecord);
            NoteRestartNeeded(journal, calls, devices, node);
        } else {
            CountOutcome(journal, kDevicesLeft);
            LogFailure(journal, "%s", kDeviceNotRemovedRecord);
        }
    }
}

DWORD RemoveAdapterDevices(RunJournal* journal, const DeviceSetupCalls* calls)
{
    // Without DIGCF_PRESENT: the nodes of adapters that are not plugged in go as well.
    HDEVINFO devices = calls->getClassDevs(NULL, NULL, NULL, DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE) {
        LogFailure(journal, "%s", kNoDeviceSetRecord);
        return 0;
    }

    SP_DEVINFO_DATA node;
    node.cbSize = sizeof node;
    for (DWORD index = 0; calls->enumDeviceInfo(devices, index, &node); ++index) {
        BYTE* list = NULL;
        DWORD listSize = 0;
        ReadResult read = ReadHardwareIds(journal, calls, devices, &node, &list, &listSize);
        // No record for a vanished node, as none for one without IDs: the removal that took it
        // along has its record already, and a node removed meanwhile by anyone else is no
        // failure of this run. One that cannot be read is that node's failure, recorded, not the
        // scan's end: every later adapter node would stay (Wine answers a vanished node's read
        // with ERROR_KEY_DELETED).
        if (read == kNoIds || read == kNodeVanished || read == kReadFailed) continue;
        RemoveIfAdapter(journal, calls, devices, &node, list, listSize);
        LocalFree(list);
    }
    // The record keeps the last error, so this is also what the phase returns.
    DWORD result = GetLastError();
    if (result != 0 && result != ERROR_NO_MORE_ITEMS) LogFailure(journal, "%s", kEnumerationFailedRecord);
    calls->destroyDeviceInfoList(devices);
    return result;
}
