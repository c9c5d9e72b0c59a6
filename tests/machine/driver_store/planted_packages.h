// The driver store of the installed machine: the package's three driver packages among
// unrelated ones, as years of driver installs leave them.
//   kInstalledPackageNames                the package's three driver packages, as installed
//   PlantedPackage, PlantedPackages(options)   what the builder publishes and which of it must go
//   PlantDriverPackages(options, problem) the installed machine's step: each as its oemN.inf
#pragma once
#include <string>
#include <vector>

#include "machine_options.h"

extern const char* const kInstalledPackageNames[3];

struct PlantedPackage {
    int oemNumber;
    std::string packageName;  // the name in its version section
    bool mustGo;
};
std::vector<PlantedPackage> PlantedPackages(const MachineOptions& options);

bool PlantDriverPackages(const MachineOptions& options, std::string* problem);
