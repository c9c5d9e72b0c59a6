// Device-node removal: every node, present or not, of every class, that carries an adapter ID.
//   RemoveAdapterDevices(journal, calls)
//                               the phase through the Setup API calls given: the system's last
//                               error at the end, or 0 when no device set was built; a node that
//                               vanished during the scan is passed over, one whose property read
//                               fails otherwise is recorded and passed over, and only the set's
//                               own enumeration ends the scan; a removal whose node asks for a
//                               restart (DI_NEEDREBOOT, DI_NEEDRESTART) is recorded and counted
//   DeviceSetupCalls            the Setup API calls the phase makes, replaceable so that a test can
//                               make them fail; kSystemDeviceSetupCalls are the real ones
//   k...Record                  the records it writes: one per removal attempt, one per failure
#pragma once
#include <windows.h>
#include <setupapi.h>

struct DeviceSetupCalls {
    // As SetupDiGetClassDevsA.
    HDEVINFO (WINAPI* getClassDevs)(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
    // As SetupDiEnumDeviceInfo.
    BOOL (WINAPI* enumDeviceInfo)(HDEVINFO devices, DWORD index, PSP_DEVINFO_DATA node);
    // As SetupDiGetDeviceRegistryPropertyA.
    BOOL (WINAPI* getDeviceRegistryProperty)(HDEVINFO devices, PSP_DEVINFO_DATA node, DWORD property,
                                             PDWORD type, PBYTE buffer, DWORD bufferSize,
                                             PDWORD requiredSize);
    // As SetupDiRemoveDevice.
    BOOL (WINAPI* removeDevice)(HDEVINFO devices, PSP_DEVINFO_DATA node);
    // As SetupDiDestroyDeviceInfoList.
    BOOL (WINAPI* destroyDeviceInfoList)(HDEVINFO devices);
    // As SetupDiGetDeviceInstallParamsA: whether a removed node's driver waits for a restart.
    BOOL (WINAPI* getDeviceInstallParams)(HDEVINFO devices, PSP_DEVINFO_DATA node,
                                          PSP_DEVINSTALL_PARAMS_A params);
};

extern const DeviceSetupCalls kSystemDeviceSetupCalls;

constexpr char kNoDeviceSetRecord[] = "GetClassDevs(All Devices)\n";
constexpr char kPropertyReadFailedRecord[] = "GetDeviceRegistryProperty";
constexpr char kDeviceRemovedRecord[] = "CallClassInstaller(REMOVE)\n";
constexpr char kDeviceNotRemovedRecord[] = "CallClassInstaller(REMOVE)2\n";
constexpr char kEnumerationFailedRecord[] = "EnumDeviceInfo\n";
constexpr char kDeviceNeedsRestartRecord[] = "CallClassInstaller(REMOVE) needs a restart to finish.\n";

struct RunJournal;

DWORD RemoveAdapterDevices(RunJournal* journal, const DeviceSetupCalls* calls);
