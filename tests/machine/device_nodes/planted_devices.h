// The device nodes of the installed machine: the adapters' (plugged in or not) and the
// neighbours that must stay.
//   PlantedDevice, PlantedDevices()     what the builder plants and which of it must go
//   PlantDeviceNodes(options, problem)  the installed machine's step: every planted node, and
//                                       options.extraDeviceNodes unrelated ones
#pragma once
#include <string>
#include <vector>

#include "machine_options.h"

struct PlantedDevice {
    const char* instanceId;
    std::vector<std::string> hardwareIds;
    bool mustGo;
    const char* what;
};
const std::vector<PlantedDevice>& PlantedDevices();

bool PlantDeviceNodes(const MachineOptions& options, std::string* problem);
