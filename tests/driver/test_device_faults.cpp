// Device-node removal when the Setup API fails: the phase runs through its call table with the
// real Wine calls underneath and one of them made to fail, on nodes made in the test prefix; and
// when a removal takes later nodes of the scan with it.
#include <gtest/gtest.h>
#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "devices.h"
#include "core/run_outcome.h"
#include "driver/device_removal.h"
#include "install_log.h"
#include "machine_policy.h"
#include "test_support.h"
#include "vanishing_devices.h"

namespace {

const char kAdapter[] = "USB\\VID_3A5C&PID_8A61\\TQFAULT";
const char kDoubleAdapter[] = "USB\\VID_3A5C&PID_8A63\\TQFAULT2";

struct Faults {
    bool noDeviceSet = false;
    DWORD enumFailsAt = MAXDWORD;  // index from which enumeration fails with enumError
    DWORD enumError = 0;
    DWORD propertyError = 0;        // when set, every property read fails with it
    bool propertyFailsOnlyWithBuffer = false;
    bool propertySizeNeverFits = false;
    bool propertyFirstAnswerTooSmall = false;
    bool removalFails = false;
    bool restartNeeded = false;     // a removed node's install parameters ask for a restart
} gFaults;

int gPropertyCalls = 0, gDestroyCalls = 0;

// What the phase asked the scan for, call by call.
struct ScanRequest {
    const GUID* classGuid;
    PCSTR enumerator;
    HWND parent;
    DWORD flags;
};
std::vector<ScanRequest> gScanRequests;

HDEVINFO WINAPI GetClassDevs(const GUID* guid, PCSTR enumerator, HWND parent, DWORD flags)
{
    gScanRequests.push_back({guid, enumerator, parent, flags});
    if (gFaults.noDeviceSet) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return SetupDiGetClassDevsA(guid, enumerator, parent, flags);
}

BOOL WINAPI EnumDeviceInfo(HDEVINFO devices, DWORD index, PSP_DEVINFO_DATA node)
{
    if (index >= gFaults.enumFailsAt) {
        SetLastError(gFaults.enumError);
        return FALSE;
    }
    return SetupDiEnumDeviceInfo(devices, index, node);
}

// The two adapter nodes this suite plants; the machine's own nodes read as they are.
bool IsPlantedAdapter(HDEVINFO devices, PSP_DEVINFO_DATA node)
{
    char id[MAX_PATH] = "";
    return SetupDiGetDeviceInstanceIdA(devices, node, id, sizeof id, NULL) &&
           (lstrcmpiA(id, kAdapter) == 0 || lstrcmpiA(id, kDoubleAdapter) == 0);
}

BOOL WINAPI GetProperty(HDEVINFO devices, PSP_DEVINFO_DATA node, DWORD property, PDWORD type,
                        PBYTE buffer, DWORD size, PDWORD required)
{
    int call = ++gPropertyCalls;
    if (!IsPlantedAdapter(devices, node))
        return SetupDiGetDeviceRegistryPropertyA(devices, node, property, type, buffer, size, required);
    if (gFaults.propertyError && (buffer || !gFaults.propertyFailsOnlyWithBuffer)) {
        if (required) *required = 64;
        SetLastError(gFaults.propertyError);
        return FALSE;
    }
    if (gFaults.propertySizeNeverFits) {
        if (required) *required = size ? size : 40;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (gFaults.propertyFirstAnswerTooSmall && call == 1) {
        if (required) *required = 4;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return SetupDiGetDeviceRegistryPropertyA(devices, node, property, type, buffer, size, required);
}

BOOL WINAPI RemoveDevice(HDEVINFO devices, PSP_DEVINFO_DATA node)
{
    if (gFaults.removalFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return SetupDiRemoveDevice(devices, node);
}

BOOL WINAPI DestroyList(HDEVINFO devices)
{
    ++gDestroyCalls;
    return SetupDiDestroyDeviceInfoList(devices);
}

// Windows answers a removed node's install parameters from the set; Wine's answer fails there.
BOOL WINAPI GetInstallParams(HDEVINFO devices, PSP_DEVINFO_DATA node, PSP_DEVINSTALL_PARAMS_A params)
{
    if (!gFaults.restartNeeded) return SetupDiGetDeviceInstallParamsA(devices, node, params);
    params->Flags = DI_NEEDREBOOT;
    return TRUE;
}

const DeviceSetupCalls kFaultyCalls = {GetClassDevs, EnumDeviceInfo, GetProperty, RemoveDevice,
                                       DestroyList, GetInstallParams};

const int kAny = -1;

// One Setup API failure, what the phase returns and records, and which of the two planted
// adapters (kAdapter, kDoubleAdapter) are still there afterwards.
struct DeviceFaultRow {
    const char* name;
    Faults faults;
    DWORD result;
    std::vector<std::string> records;
    int propertyCalls;  // kAny when the count does not matter
    int destroyCalls;
    bool adapterStays, doubleAdapterStays;
};

Faults NoDeviceSet() { Faults f; f.noDeviceSet = true; return f; }
Faults PropertyError(DWORD error, bool onlyWithBuffer)
{
    Faults f;
    f.propertyError = error;
    f.propertyFailsOnlyWithBuffer = onlyWithBuffer;
    return f;
}
Faults SizeNeverFits() { Faults f; f.propertySizeNeverFits = true; return f; }
Faults FirstAnswerTooSmall() { Faults f; f.propertyFirstAnswerTooSmall = true; return f; }
Faults EnumerationFails(DWORD error) { Faults f; f.enumFailsAt = 0; f.enumError = error; return f; }
Faults RemovalFails() { Faults f; f.removalFails = true; return f; }
Faults RestartNeeded() { Faults f; f.restartNeeded = true; return f; }

void PrintTo(const DeviceFaultRow& row, std::ostream* out)
{
    *out << row.name;
}

const DeviceFaultRow kDeviceFaultRows[] = {
    {"NoDeviceSetIsRecordedAndGivesZero", NoDeviceSet(), 0, {kNoDeviceSetRecord}, 0, 0, true, true},
    // Each adapter node's read fails: each is recorded and stays, and the scan goes on to the
    // end of the set.
    {"PropertyReadFailureIsThatNodesAndTheScanGoesOn", PropertyError(ERROR_ACCESS_DENIED, false),
     ERROR_NO_MORE_ITEMS, {kPropertyReadFailedRecord, kPropertyReadFailedRecord}, kAny, 1, true, true},
    {"PropertyReadFailureAfterTheSizeQueryIsThatNodes", PropertyError(ERROR_GEN_FAILURE, true),
     ERROR_NO_MORE_ITEMS, {kPropertyReadFailedRecord, kPropertyReadFailedRecord}, kAny, 1, true, true},
    // One size query, one read with the size given, then the next node.
    {"SizeThatNeverFitsEndsInsteadOfLooping", SizeNeverFits(), ERROR_NO_MORE_ITEMS,
     {kPropertyReadFailedRecord, kPropertyReadFailedRecord}, kAny, 1, true, true},
    // The double adapter matches twice: removed once, and the second attempt fails.
    {"GrowingPropertyIsReadAgainAtItsNewSize", FirstAnswerTooSmall(), ERROR_NO_MORE_ITEMS,
     {kDeviceRemovedRecord, kDeviceRemovedRecord, kDeviceNotRemovedRecord}, kAny, 1, false, false},
    // The enumeration's error is recorded only when it is a real error.
    {"EnumerationErrorInvalidHandleIsRecorded", EnumerationFails(ERROR_INVALID_HANDLE), ERROR_INVALID_HANDLE,
     {kEnumerationFailedRecord}, 0, 1, true, true},
    {"EnumerationEndIsNotAnError", EnumerationFails(ERROR_NO_MORE_ITEMS), ERROR_NO_MORE_ITEMS, {}, 0, 1, true, true},
    {"EnumerationWithoutErrorCodeIsNotAnError", EnumerationFails(0), 0, {}, 0, 1, true, true},
    {"FailedRemovalIsRecordedForEveryMatchAndTheNodeStays", RemovalFails(), ERROR_NO_MORE_ITEMS,
     std::vector<std::string>(3, kDeviceNotRemovedRecord), kAny, 1, true, true},
    // A node whose driver could not be unloaded goes at the next restart: each such removal says
    // so (the double adapter's second match finds it gone).
    {"RemovalThatNeedsARestartIsRecorded", RestartNeeded(), ERROR_NO_MORE_ITEMS,
     {kDeviceRemovedRecord, kDeviceNeedsRestartRecord, kDeviceRemovedRecord, kDeviceNeedsRestartRecord,
      kDeviceNotRemovedRecord},
     kAny, 1, false, false},
};

}  // namespace

// Each Setup API failure checks the whole device tree afterwards: a prefix of its own for each.
MACHINE_POLICY("SetupApi/DeviceFaults", "prefix:own");
MACHINE_POLICY("SetupApi/VanishingNodeScan", "prefix:own");

// A failing run leaves adapter nodes behind: each row runs on a machine of its own.
class DeviceFaults : public ::testing::TestWithParam<DeviceFaultRow> {};

TEST_P(DeviceFaults, PhaseEndsAsRecorded)
{
    const DeviceFaultRow& row = GetParam();
    ASSERT_TRUE(CreateDeviceNode(kAdapter, {"USB\\VID_3A5C&PID_8A61&REV_0300"}));
    ASSERT_TRUE(CreateDeviceNode(kDoubleAdapter,
                                 {"USB\\VID_3A5C&PID_8A63&REV_0300", "USB\\VID_3A5C&PID_8A63&REV_0200"}));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "device_faults");
    gFaults = row.faults;

    EXPECT_EQ(row.result, RemoveAdapterDevices(&journal, &kFaultyCalls));
    EXPECT_EQ(row.faults.restartNeeded ? 2 : 0, journal.outcome.counts[kRestartsNeeded]);

    EXPECT_EQ(row.records, LogRecordTexts(log));
    if (row.propertyCalls != kAny) {
        EXPECT_EQ(row.propertyCalls, gPropertyCalls);
    }
    EXPECT_EQ(row.destroyCalls, gDestroyCalls);
    EXPECT_EQ(row.adapterStays, DeviceNodeExists(kAdapter));
    EXPECT_EQ(row.doubleAdapterStays, DeviceNodeExists(kDoubleAdapter));
}

// Every node of every class, plugged in or not: one scan, with no class, enumerator or window,
// and DIGCF_ALLCLASSES alone. Wine's Setup API ignores DIGCF_PRESENT (its scan returns the
// nodes of unplugged adapters all the same), so no node on this machine can show the flag's
// effect; only the request itself can. On Windows the flag would leave every unplugged adapter's
// node behind.
TEST(DeviceScan, AsksForEveryNodeOfEveryClass)
{
    ASSERT_TRUE(CreateDeviceNode(kAdapter, {"USB\\VID_3A5C&PID_8A61&REV_0300"}));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "device_scan");
    gFaults = Faults();
    gScanRequests.clear();

    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, RemoveAdapterDevices(&journal, &kFaultyCalls));

    ASSERT_EQ(1u, gScanRequests.size());
    const ScanRequest& scan = gScanRequests[0];
    EXPECT_EQ(nullptr, scan.classGuid);
    EXPECT_EQ(nullptr, scan.enumerator);
    EXPECT_EQ(nullptr, scan.parent);
    EXPECT_EQ((DWORD)DIGCF_ALLCLASSES, scan.flags)
        << "DIGCF_PRESENT 0x2, DIGCF_ALLCLASSES 0x4, DIGCF_PROFILE 0x8, DIGCF_DEVICEINTERFACE 0x10";
    EXPECT_EQ(std::vector<std::string>{kDeviceRemovedRecord}, LogRecordTexts(log));
    EXPECT_FALSE(DeviceNodeExists(kAdapter));
}

INSTANTIATE_TEST_SUITE_P(SetupApi, DeviceFaults, ::testing::ValuesIn(kDeviceFaultRows),
                         [](const ::testing::TestParamInfo<DeviceFaultRow>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// A composite adapter (its parent node, two matching interfaces and one that does not match),
// then a second adapter that the scan reaches after the interfaces.
const char kCompositeParent[] = "USB\\VID_3A5C&PID_8A61\\TQCOMPOSITE";
const struct {
    const char* instanceId;
    const char* hardwareId;
} kCompositeInterfaces[] = {
    {"USB\\VID_3A5C&PID_8A61&MI_00\\TQC&0000", "USB\\VID_3A5C&PID_8A61&REV_0300&MI_00"},
    {"USB\\VID_3A5C&PID_8A61&MI_01\\TQC&0001", "USB\\VID_3A5C&PID_8A61&REV_0300&MI_01"},
    {"USB\\VID_3A5C&PID_8A61&MI_02\\TQC&0002", "USB\\VID_3A5C&PID_8A61&REV_0300&MI_02"},
};
const char kSecondAdapter[] = "USB\\VID_3A5C&PID_8A63\\TQSECOND";

struct VanishingRow {
    const char* name;
    DWORD readError;  // what a read of an interface that went with its parent answers
    DWORD result;
    std::vector<std::string> records;
    int vanishedReads;
    bool secondAdapterStays;
};

void PrintTo(const VanishingRow& row, std::ostream* out)
{
    *out << row.name;
}

const VanishingRow kVanishingRows[] = {
    // Windows' answer: each interface is passed over without a record, and the scan goes on.
    {"VanishedNodesArePassedOver", ERROR_NO_SUCH_DEVINST, ERROR_NO_MORE_ITEMS,
     {kDeviceRemovedRecord, kDeviceRemovedRecord}, 3, false},
    // Any other answer is a failed read of that node, with its record, and the scan goes on to
    // the second adapter. ERROR_KEY_DELETED is what Wine itself answers there.
    {"OtherReadFailureIsRecordedAndTheScanGoesOn", ERROR_KEY_DELETED, ERROR_NO_MORE_ITEMS,
     {kDeviceRemovedRecord, kPropertyReadFailedRecord, kPropertyReadFailedRecord, kPropertyReadFailedRecord,
      kDeviceRemovedRecord},
     3, false},
};

}  // namespace

class VanishingNodeScan : public ::testing::TestWithParam<VanishingRow> {};

TEST_P(VanishingNodeScan, RemovingTheParentTakesItsInterfaces)
{
    const VanishingRow& row = GetParam();
    ASSERT_TRUE(CreateDeviceNode(kCompositeParent, {"USB\\VID_3A5C&PID_8A61&REV_0300"}));
    for (const auto& node : kCompositeInterfaces)
        ASSERT_TRUE(CreateDeviceNode(node.instanceId, {node.hardwareId}));
    ASSERT_TRUE(CreateDeviceNode(kSecondAdapter, {"USB\\VID_3A5C&PID_8A63&REV_0200"}));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "vanishing_nodes");
    gVanishingNodes.readError = row.readError;

    EXPECT_EQ(row.result, RemoveAdapterDevices(&journal, &kVanishingDeviceCalls));

    EXPECT_EQ(row.records, LogRecordTexts(log));
    EXPECT_EQ(3, gVanishingNodes.interfacesTaken) << "the parent's removal took its interfaces";
    EXPECT_EQ(row.vanishedReads, gVanishingNodes.vanishedReads) << "interfaces read after their parent";
    EXPECT_FALSE(DeviceNodeExists(kCompositeParent));
    for (const auto& node : kCompositeInterfaces)
        EXPECT_FALSE(DeviceNodeExists(node.instanceId)) << node.instanceId;
    EXPECT_EQ(row.secondAdapterStays, DeviceNodeExists(kSecondAdapter));
}

INSTANTIATE_TEST_SUITE_P(SetupApi, VanishingNodeScan, ::testing::ValuesIn(kVanishingRows),
                         [](const ::testing::TestParamInfo<VanishingRow>& info) {
                             return std::string(info.param.name);
                         });
