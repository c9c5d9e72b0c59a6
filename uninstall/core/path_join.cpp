// Path joins: "<folder>\<name>" into a fixed buffer, or nothing at all.
#include "core/path_join.h"

#include <windows.h>
#include <string.h>

bool JoinPath(char* out, size_t outSize, const char* folder, const char* name)
{
    if (!out || outSize == 0) return false;
    size_t folderLength = folder ? strlen(folder) : 0, nameLength = name ? strlen(name) : 0;
    if (!folder || !name || folderLength + 1 + nameLength >= outSize) {
        out[0] = '\0';
        return false;
    }
    // The folder may be the output buffer itself (a path extended in place).
    memmove(out, folder, folderLength);
    out[folderLength] = '\\';
    memcpy(out + folderLength + 1, name, nameLength + 1);
    return true;
}

bool SystemFolder(char* out, size_t outSize)
{
    if (!out || outSize == 0) return false;
    UINT length = GetSystemDirectoryA(out, outSize > MAXDWORD ? MAXDWORD : (UINT)outSize);
    if (length == 0 || length >= outSize) {
        if (length != 0) SetLastError(ERROR_FILENAME_EXCED_RANGE);
        out[0] = '\0';
        return false;
    }
    return true;
}

bool SystemFolderPath(char* out, size_t outSize, const char* name)
{
    char system[MAX_PATH];
    if (!SystemFolder(system, sizeof system)) {
        if (out && outSize > 0) out[0] = '\0';
        return false;
    }
    if (JoinPath(out, outSize, system, name)) return true;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}
