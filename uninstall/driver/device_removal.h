// Device-node removal: every node, present or not, of every class, that carries an adapter ID.
//   RemoveAdapterDevices()  the system's last error at the end, or 0 when no device set was built
#pragma once
#include <windows.h>

DWORD RemoveAdapterDevices();
