// PLACEHOLDER: to be implemented
#include "driver/device_removal.h"
DWORD RemoveAdapterDevices() { return 0; }
