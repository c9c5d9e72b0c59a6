// PLACEHOLDER: to be implemented
#include "driver/hardware_ids.h"
const AdapterId kAdapterIds[kAdapterIdCount] = {{0x3A5C, 0x8A61}, {0x3A5C, 0x8A63}};
bool IsAdapterHardwareId(const char*) { return false; }
bool NextHardwareId(const BYTE*, DWORD, DWORD*, char*, DWORD) { return false; }
