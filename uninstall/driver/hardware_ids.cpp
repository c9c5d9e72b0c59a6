// Adapter hardware IDs: the supported adapters' identifiers and the walk over a node's ID list.
#include "driver/hardware_ids.h"

#include <stdio.h>
#include <string.h>

// Invented vendor and product IDs of the two supported adapters.
const AdapterId kAdapterIds[kAdapterIdCount] = {{0x3A5C, 0x8A61}, {0x3A5C, 0x8A63}};

enum { kPatternSize = 64 };

const char* const kHardwareIdFormats[kHardwareIdFormatCount] = {
    "USB\\VID_%04X&PID_%04X&REV_0200",
    "USB\\VID_%04X&PID_%04X&REV_0300",
    "USB\\VID_%04X&PID_%04X&REV_0300&MI_00",
    "USB\\VID_%04X&PID_%04X&REV_0300&MI_02",
};

bool IsAdapterHardwareId(const char* id)
{
    if (!id) return false;
    for (int entry = 0; entry < kAdapterIdCount; ++entry) {
        for (int pattern = 0; pattern < kHardwareIdFormatCount; ++pattern) {
            char candidate[kPatternSize];
            snprintf(candidate, sizeof candidate, kHardwareIdFormats[pattern],
                     (unsigned)kAdapterIds[entry].vendorId, (unsigned)kAdapterIds[entry].productId);
            if (strcmp(id, candidate) == 0) return true;
        }
    }
    return false;
}

bool NextHardwareId(const BYTE* list, DWORD listSize, DWORD* position, char* id, DWORD idSize)
{
    if (!list || !position || !id || idSize == 0) return false;
    DWORD start = *position;
    if (start >= listSize || list[start] == 0) return false;

    DWORD end = start;
    while (end < listSize && list[end] != 0) ++end;
    DWORD length = end - start;

    // An identifier that does not fit is handed back empty: cut short, it could equal a pattern.
    if (length < idSize) {
        memcpy(id, list + start, length);
        id[length] = '\0';
    } else {
        id[0] = '\0';
    }
    *position = end < listSize ? end + 1 : end;
    return true;
}
