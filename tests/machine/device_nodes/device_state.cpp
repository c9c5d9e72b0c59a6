/*
 * Looks up each planted node by its instance identifier and counts the survivors by their mustGo
 * flag; absent nodes are skipped.
 */
#include "device_state.h"

#include "devices.h"
#include "planted_devices.h"

DeviceNodeState ReadDeviceNodeState()
{
    DeviceNodeState state;
    for (const PlantedDevice& device : PlantedDevices()) {
        if (!DeviceNodeExists(device.instanceId)) continue;
        if (device.mustGo) ++state.adapters;
        else ++state.keptPlanted;
    }
    state.all = DeviceNodeCount();
    return state;
}
