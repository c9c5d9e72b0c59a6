// PLACEHOLDER: to be implemented
#include "core/file_cleanup.h"
int CheckAndDeleteFile(const char*) { return 0; }
bool HasLogExtension(const char*) { return false; }
void DeleteDirectoryTree(const char*) {}
