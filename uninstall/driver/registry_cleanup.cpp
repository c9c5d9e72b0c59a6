// PLACEHOLDER: to be implemented
#include "driver/registry_cleanup.h"
void DeletePolicyValue() {}
void DeleteUninstallEntry() {}
void DeleteUninstallEntryFor(bool) {}
