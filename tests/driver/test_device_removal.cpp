// Device-node removal against Wine's Setup API: nodes made in the test prefix, the real phase
// run, the prefix's device tree checked afterwards.
//
// Wine has no bus drivers behind these nodes, so every one of them is non-present, like the node
// of an adapter that is unplugged; Wine's enumeration ignores DIGCF_PRESENT anyway, so present
// and non-present nodes cannot be told apart here. Wine lists only nodes that carry a class GUID,
// so every fixture node gets one.
#include <gtest/gtest.h>
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices.h"
#include "driver/device_removal.h"
#include "install_log.h"
#include "machine_policy.h"
#include "test_support.h"

namespace {

struct Node {
    const char* instanceId;
    std::vector<std::string> ids;
    bool adapter;
};

std::vector<Node> MachineNodes()
{
    return {
        // A revision-0300 adapter with three interfaces: parent, MI_00 and MI_02 go, MI_01 stays.
        {"USB\\VID_3A5C&PID_8A61\\TQ0300", {"USB\\VID_3A5C&PID_8A61&REV_0300", "USB\\VID_3A5C&PID_8A61"}, true},
        {"USB\\VID_3A5C&PID_8A61&MI_00\\7&1A2B&0&0000",
         {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_00", "USB\\VID_3A5C&PID_8A61&MI_00"}, true},
        {"USB\\VID_3A5C&PID_8A61&MI_01\\7&1A2B&0&0001",
         {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_01", "USB\\VID_3A5C&PID_8A61&MI_01"}, false},
        {"USB\\VID_3A5C&PID_8A61&MI_02\\7&1A2B&0&0002",
         {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_02", "USB\\VID_3A5C&PID_8A61&MI_02"}, true},
        // A revision-0200 adapter: only its parent matches.
        {"USB\\VID_3A5C&PID_8A63\\TQ0200", {"USB\\VID_3A5C&PID_8A63&REV_0200", "USB\\VID_3A5C&PID_8A63"}, true},
        {"USB\\VID_3A5C&PID_8A63&MI_00\\7&3C4D&0&0000",
         {"USB\\VID_3A5C&PID_8A63&REV_0200&MI_00", "USB\\VID_3A5C&PID_8A63&MI_00"}, false},
        // Unrelated devices, and ones that merely resemble the adapter.
        {"USB\\VID_1B2C&PID_0042\\OTHER01", {"USB\\VID_1B2C&PID_0042&REV_0300", "USB\\VID_1B2C&PID_0042"}, false},
        {"USB\\VID_3A5C&PID_8A62\\TQ0300", {"USB\\VID_3A5C&PID_8A62&REV_0300"}, false},
        {"USB\\VID_3A5C&PID_8A61\\LOWER", {"usb\\vid_3a5c&pid_8a61&rev_0300"}, false},
        {"ROOT\\TARVEQLOOKALIKE\\0000", {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_00&X"}, false},
        // No hardware IDs at all: passed over silently.
        {"ROOT\\TARVEQNOIDS\\0000", {}, false},
        // Two matching identifiers: the walk goes on after the first removal.
        {"USB\\VID_3A5C&PID_8A63\\TQDOUBLE", {"USB\\VID_3A5C&PID_8A63&REV_0300", "USB\\VID_3A5C&PID_8A63&REV_0200"}, true},
    };
}

void PlantNodes(const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        ASSERT_TRUE(CreateDeviceNode(node.instanceId, node.ids, node.adapter ? kNetClassGuid : kUsbClassGuid))
            << node.instanceId << " error " << GetLastError();
        ASSERT_TRUE(DeviceNodeExists(node.instanceId)) << node.instanceId;
    }
}

}  // namespace

// Each device scenario checks the whole device tree afterwards: a prefix of its own for each.
MACHINE_POLICY("DeviceRemoval", "prefix:own");

TEST(DeviceRemoval, RemovesExactlyTheAdapterNodes)
{
    std::vector<Node> nodes = MachineNodes();
    ASSERT_NO_FATAL_FAILURE(PlantNodes(nodes));
    int before = DeviceNodeCount();
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "device_removal");

    DWORD result = RemoveAdapterDevices(&journal, &kSystemDeviceSetupCalls);

    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, result);
    int adapters = 0;
    for (const Node& node : nodes) {
        EXPECT_EQ(!node.adapter, DeviceNodeExists(node.instanceId)) << node.instanceId;
        adapters += node.adapter;
    }
    EXPECT_EQ(before - adapters, DeviceNodeCount()) << "a node other than the fixtures' went";
    for (const char* id : {"USB\\VID_3A5C&PID_8A61&REV_0300", "USB\\VID_3A5C&PID_8A61&REV_0300&MI_00",
                           "USB\\VID_3A5C&PID_8A61&REV_0300&MI_02", "USB\\VID_3A5C&PID_8A63&REV_0200",
                           "USB\\VID_3A5C&PID_8A63&REV_0300"})
        EXPECT_EQ(0, HardwareIdNodeCount(id)) << id;

    // One record per removal. The double-match node is removed on its first identifier; Wine
    // answers the second attempt on the removed node with ERROR_NO_SUCH_DEVINST, so that attempt
    // is recorded as failed, right after the node's first record.
    std::vector<std::string> records = LogRecordTexts(log);
    std::vector<std::string> expected(adapters, kDeviceRemovedRecord);
    expected.push_back(kDeviceNotRemovedRecord);
    std::vector<std::string> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(expected, sorted);
    auto failed = std::find(records.begin(), records.end(), kDeviceNotRemovedRecord);
    ASSERT_NE(records.end(), failed);
    ASSERT_NE(records.begin(), failed);
    EXPECT_EQ(kDeviceRemovedRecord, *(failed - 1));
}

// Two machines without an adapter: one that never had one, and the one a first run has cleaned,
// where only the nodes that resemble the adapter are left. The run makes no removal attempt,
// writes no record and loses no node.
TEST(DeviceRemoval, MachineWithoutAdapterLosesNothingAndLogsNothing)
{
    struct Machine {
        const char* what;
        std::vector<Node> nodes;
        bool cleanedByAFirstRun;
    };
    const Machine machines[] = {
        {"a machine that never had the adapter",
         {{"USB\\VID_1B2C&PID_0042\\OTHER02", {"USB\\VID_1B2C&PID_0042&REV_0300"}, false},
          {"ROOT\\TARVEQNOIDS\\0001", {}, false}},
         false},
        {"the machine a first run has cleaned", MachineNodes(), true},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.what);
        ASSERT_NO_FATAL_FAILURE(PlantNodes(machine.nodes));
        if (machine.cleanedByAFirstRun) {
            RunJournal journal;
            LogPathForTest(&journal, "first_run");
            ASSERT_EQ((DWORD)ERROR_NO_MORE_ITEMS, RemoveAdapterDevices(&journal, &kSystemDeviceSetupCalls));
        }
        int before = DeviceNodeCount();
        RunJournal journal;
        std::string log = LogPathForTest(&journal, "no_adapter");

        EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, RemoveAdapterDevices(&journal, &kSystemDeviceSetupCalls));

        EXPECT_EQ(before, DeviceNodeCount());
        for (const Node& node : machine.nodes)
            EXPECT_EQ(!node.adapter, DeviceNodeExists(node.instanceId)) << node.instanceId;
        EXPECT_FALSE(FileExists(log)) << "records: " << LogRecordTexts(log).size();
    }
}

TEST(DeviceRemoval, ListWithoutClosingEmptyStringStillMatchesItsLastIdentifier)
{
    // The property stored without the list's closing empty string and without the last string's
    // NUL. Wine terminates the last string when it stores it, but hands the list back without its
    // closing empty string: the walk has to end at the returned size. (That it never reads past
    // the size is shown on a guarded buffer in the HardwareIds tests.)
    const std::string raw = std::string("USB\\VID_3A5C&PID_8A61", 22) + "USB\\VID_3A5C&PID_8A61&REV_0300";
    ASSERT_TRUE(CreateDeviceNodeRaw("USB\\VID_3A5C&PID_8A61\\TQRAW", raw));
    ASSERT_TRUE(CreateDeviceNodeRaw("USB\\VID_3A5C&PID_8A61\\TQRAWCUT", raw.substr(0, raw.size() - 1)));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "unterminated");

    EXPECT_EQ((DWORD)ERROR_NO_MORE_ITEMS, RemoveAdapterDevices(&journal, &kSystemDeviceSetupCalls));

    EXPECT_FALSE(DeviceNodeExists("USB\\VID_3A5C&PID_8A61\\TQRAW"));
    EXPECT_TRUE(DeviceNodeExists("USB\\VID_3A5C&PID_8A61\\TQRAWCUT"));
    EXPECT_EQ(std::vector<std::string>{kDeviceRemovedRecord}, LogRecordTexts(log));
}
