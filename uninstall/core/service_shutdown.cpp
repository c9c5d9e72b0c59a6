// PLACEHOLDER: to be implemented
#include "core/service_shutdown.h"
const ShutdownCommand kShutdownCommands[kShutdownCommandCount] = {};
int RunHiddenCommand(const char*, const char*) { return -1; }
void StopPackageServices() {}
