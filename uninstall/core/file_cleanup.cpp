// File clean-up: the service log and the contents of the install directory. The walk spares
// ".log" entries and dot names, never follows a link, and never cuts a path short (a cut path
// could name some other file).
#include "core/file_cleanup.h"

#include <windows.h>
#include <string.h>

#include "core/activity_log.h"

int CheckAndDeleteFile(const char* path)
{
    if (path == NULL || path[0] == '\0') {
        LogMessage("CheckAndDeleteFile: Invalid file path");
        return 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            LogMessage("CheckAndDeleteFile: File does not exist: %s", path);
            return 1;
        }
        LogMessage("CheckAndDeleteFile: GetFileAttributes failed for %s, Error=0x%08X", path,
                   (unsigned)error);
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        LogMessage("CheckAndDeleteFile: Path is a directory, not a file: %s", path);
        return 0;
    }
    if (DeleteFileA(path)) {
        LogMessage("CheckAndDeleteFile: File deleted successfully: %s", path);
        return 1;
    }
    LogMessage("CheckAndDeleteFile: DeleteFile failed for %s, Error=0x%08X", path,
               (unsigned)GetLastError());
    return 0;
}

bool HasLogExtension(const char* path)
{
    if (path == NULL) return false;
    size_t length = strlen(path);
    return length >= 4 && lstrcmpA(path + length - 4, ".log") == 0;
}

// base + separator + name into a MAX_PATH buffer; false, with nothing built, when it would not fit.
static bool JoinPath(char* out, const char* base, const char* separator, const char* name)
{
    size_t baseLength = strlen(base), separatorLength = strlen(separator), nameLength = strlen(name);
    if (baseLength + separatorLength + nameLength >= MAX_PATH) return false;
    memcpy(out, base, baseLength);
    memcpy(out + baseLength, separator, separatorLength);
    memcpy(out + baseLength + separatorLength, name, nameLength + 1);
    return true;
}

void DeleteDirectoryTree(const char* path)
{
    char pattern[MAX_PATH];
    if (!JoinPath(pattern, path, "\\", "*.*")) {
        LogMessage("Path too long, left in place: %s\n", path);
        return;
    }
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        LogMessage("No files found.\n");
        return;
    }
    for (;;) {
        if (entry.cFileName[0] != '.') {
            char child[MAX_PATH];
            if (!JoinPath(child, path, "\\", entry.cFileName)) {
                LogMessage("Path too long, left in place: %s\\%s\n", path, entry.cFileName);
            } else if (HasLogExtension(child)) {
                // spared, file or directory alike
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A junction or symbolic link: only the link goes, never what it points to.
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(child);
                else DeleteFileA(child);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteDirectoryTree(child);
            } else {
                DeleteFileA(child);
            }
        }
        if (!FindNextFileA(search, &entry)) {
            if (GetLastError() == ERROR_NO_MORE_FILES) break;
            LogMessage("Couldn't find next file.\n");
            FindClose(search);
            return;
        }
    }
    FindClose(search);
    if (!RemoveDirectoryA(path))
        LogMessage("delete directory path=%s error=%d\n", path, (int)GetLastError());
}
