// Adapter hardware IDs: pure decisions over the strings Windows reports for a device node.
//   AdapterId, kAdapterIds          the two supported (vendor, product) pairs
//   kHardwareIdFormats              the four patterns, each filled with a pair's two numbers
//   IsAdapterHardwareId(id)         exact, case-sensitive match against the four patterns
//   NextHardwareId(list, size, pos) walks a REG_MULTI_SZ list without ever reading past size
#pragma once
#include <windows.h>

struct AdapterId {
    WORD vendorId;
    WORD productId;
};

enum { kAdapterIdCount = 2 };
extern const AdapterId kAdapterIds[kAdapterIdCount];

enum { kHardwareIdFormatCount = 4 };
extern const char* const kHardwareIdFormats[kHardwareIdFormatCount];  // vendor, product

bool IsAdapterHardwareId(const char* id);

// Returns the string starting at *position (copied, NUL-terminated, into id) and moves *position
// past it; false when the list has ended (an empty string, or the end of the returned size).
// A last string that the size cuts off is still returned, ended at the size. A string too long
// for id (idSize bytes with its NUL) is passed over: id comes back empty and the walk goes on.
bool NextHardwareId(const BYTE* list, DWORD listSize, DWORD* position, char* id, DWORD idSize);
