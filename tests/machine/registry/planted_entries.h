// The registry of the installed machine: the connection-manager policy and the package's entry
// in the installed-programs list, with their neighbours and the other Windows kind's entry.
//   PlantRegistryEntries(problem)   the installed machine's step: all of them
#pragma once
#include <string>

bool PlantRegistryEntries(std::string* problem);
