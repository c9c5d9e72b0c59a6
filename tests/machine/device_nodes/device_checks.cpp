/*
 * Compares the counts in a DeviceNodeState with totals taken from the planted table, so a node
 * added to the table needs no change here.
 */
#include "device_checks.h"

#include <gtest/gtest.h>

#include "planted_devices.h"

void ExpectAdapterNodesGone(const DeviceNodeState& state, bool adapterNodesStay)
{
    int adapters = 0, kept = 0;
    for (const PlantedDevice& device : PlantedDevices()) (device.mustGo ? adapters : kept) += 1;
    EXPECT_EQ(adapterNodesStay ? adapters : 0, state.adapters) << "adapter nodes left";
    EXPECT_EQ(kept, state.keptPlanted) << "a device node that is not the adapter's went";
}
