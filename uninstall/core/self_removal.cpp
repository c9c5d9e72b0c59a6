// PLACEHOLDER: to be implemented
#include "core/self_removal.h"
int FormatSelfRemovalScript(char*, size_t, const char*, const char*) { return -1; }
int LaunchSelfRemoval(const InstallPaths*) { return -1; }
