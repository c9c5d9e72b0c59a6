// The services of the installed machine, with the log they keep.
//   kServiceLogPath                         the log, outside the install directory
//   PlantPackageServices(options, problem)  the installed machine's step: the log, and (unless
//                                           options.services is false) the three services
//                                           registered from the install directory and running
#pragma once
#include <string>

#include "machine_options.h"

extern const char* const kServiceLogPath;  // C:\Windows\Temp\service_log.txt

bool PlantPackageServices(const MachineOptions& options, std::string* problem);
