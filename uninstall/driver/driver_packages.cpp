// PLACEHOLDER: to be implemented
#include "driver/driver_packages.h"
int InfMatchesPackage(const char*, const char*, const char*) { return -3; }
void RemoveDriverPackages() {}
