// Device-node removal when the Setup API fails: the phase runs through its call table with the
// real Wine calls underneath and one of them made to fail, on nodes made in the test prefix.
// Each test is its own CTest entry: a failing run leaves adapter nodes behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "devices.h"
#include "driver/device_removal.h"
#include "install_log.h"
#include "test_support.h"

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
} gFaults;

int gPropertyCalls = 0, gDestroyCalls = 0;

HDEVINFO WINAPI GetClassDevs(const GUID* guid, PCSTR enumerator, HWND parent, DWORD flags)
{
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

BOOL WINAPI GetProperty(HDEVINFO devices, PSP_DEVINFO_DATA node, DWORD property, PDWORD type,
                        PBYTE buffer, DWORD size, PDWORD required)
{
    int call = ++gPropertyCalls;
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

const DeviceSetupCalls kFaultyCalls = {GetClassDevs, EnumDeviceInfo, GetProperty, RemoveDevice,
                                       DestroyList};

class DeviceFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDeviceNode(kAdapter, {"USB\\VID_3A5C&PID_8A61&REV_0300"}));
        ASSERT_TRUE(CreateDeviceNode(kDoubleAdapter,
                                     {"USB\\VID_3A5C&PID_8A63&REV_0300", "USB\\VID_3A5C&PID_8A63&REV_0200"}));
        log_ = LogPathForTest("device_faults");
    }
    std::vector<std::string> Records() { return LogRecordTexts(log_); }

    std::string log_;
};

}  // namespace

TEST_F(DeviceFaults, NoDeviceSetIsRecordedAndGivesZero)
{
    gFaults.noDeviceSet = true;
    EXPECT_EQ(0u, RemoveAdapterDevicesWith(&kFaultyCalls));
    EXPECT_EQ(std::vector<std::string>{kNoDeviceSetRecord}, Records());
    EXPECT_EQ(0, gDestroyCalls);
    EXPECT_TRUE(DeviceNodeExists(kAdapter));
}

TEST_F(DeviceFaults, PropertyReadFailureEndsTheEnumeration)
{
    gFaults.propertyError = ERROR_ACCESS_DENIED;
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, RemoveAdapterDevicesWith(&kFaultyCalls));
    EXPECT_EQ(1, gPropertyCalls) << "no further node is read";
    EXPECT_EQ(std::vector<std::string>{kPropertyReadFailedRecord}, Records());
    EXPECT_EQ(1, gDestroyCalls);
    EXPECT_TRUE(DeviceNodeExists(kAdapter));
    EXPECT_TRUE(DeviceNodeExists(kDoubleAdapter));
}

TEST_F(DeviceFaults, PropertyReadFailureAfterTheSizeQueryEndsTheEnumeration)
{
    gFaults.propertyError = ERROR_GEN_FAILURE;
    gFaults.propertyFailsOnlyWithBuffer = true;
    EXPECT_EQ((DWORD)ERROR_GEN_FAILURE, RemoveAdapterDevicesWith(&kFaultyCalls));
    EXPECT_EQ(2, gPropertyCalls);
    EXPECT_EQ(std::vector<std::string>{kPropertyReadFailedRecord}, Records());
    EXPECT_EQ(1, gDestroyCalls);
}

TEST_F(DeviceFaults, SizeThatNeverFitsEndsInsteadOfLooping)
{
    gFaults.propertySizeNeverFits = true;
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, RemoveAdapterDevicesWith(&kFaultyCalls));
    EXPECT_EQ(2, gPropertyCalls) << "one size query, one read with the size given, then stop";
    EXPECT_EQ(std::vector<std::string>{kPropertyReadFailedRecord}, Records());
    EXPECT_TRUE(DeviceNodeExists(kAdapter));
}

TEST_F(DeviceFaults, GrowingPropertyIsReadAgainAtItsNewSize)
{
    gFaults.propertyFirstAnswerTooSmall = true;
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, RemoveAdapterDevicesWith(&kFaultyCalls));
    EXPECT_FALSE(DeviceNodeExists(kAdapter));
    EXPECT_FALSE(DeviceNodeExists(kDoubleAdapter));
    EXPECT_EQ((std::vector<std::string>{kDeviceRemovedRecord, kDeviceRemovedRecord, kDeviceNotRemovedRecord}),
              Records());
}

TEST_F(DeviceFaults, EnumerationErrorIsRecordedOnlyWhenItIsARealError)
{
    struct Case {
        DWORD error;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {ERROR_INVALID_HANDLE, {kEnumerationFailedRecord}},
        {ERROR_NO_MORE_ITEMS, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::string log = LogPathForTest("device_faults_enum");
        gFaults.enumFailsAt = 0;
        gFaults.enumError = c.error;
        EXPECT_EQ(c.error, RemoveAdapterDevicesWith(&kFaultyCalls));
        EXPECT_EQ(c.records, LogRecordTexts(log));
        EXPECT_TRUE(DeviceNodeExists(kAdapter));
    }
}

TEST_F(DeviceFaults, FailedRemovalIsRecordedForEveryMatchAndTheNodeStays)
{
    gFaults.removalFails = true;
    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, RemoveAdapterDevicesWith(&kFaultyCalls));
    EXPECT_EQ(std::vector<std::string>(3, kDeviceNotRemovedRecord), Records());
    EXPECT_TRUE(DeviceNodeExists(kAdapter));
    EXPECT_TRUE(DeviceNodeExists(kDoubleAdapter));
}
