// File clean-up: the service log and the contents of the install directory. The walk spares
// ".log" entries and dot names, never follows a link, and never cuts a path short (a cut path
// could name some other file).
#include "core/file_cleanup.h"

#include <windows.h>
#include <string.h>

#include "core/activity_log.h"
#include "core/path_join.h"

int CheckAndDeleteFile(const char* path)
{
    if (path == NULL || path[0] == '\0') {
        LogMessage("%s", kInvalidPathRecord);
        return 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            LogMessage(kFileAbsentRecord, path);
            return 1;
        }
        LogMessage(kAttributesFailedRecord, path, (unsigned)error);
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        LogMessage(kPathIsDirectoryRecord, path);
        return 0;
    }
    if (DeleteFileA(path)) {
        LogMessage(kFileDeletedRecord, path);
        return 1;
    }
    LogMessage(kFileNotDeletedRecord, path, (unsigned)GetLastError());
    return 0;
}

bool HasLogExtension(const char* path)
{
    if (path == NULL) return false;
    size_t length = strlen(path);
    return length >= 4 && lstrcmpA(path + length - 4, ".log") == 0;
}

void DeleteDirectoryTree(const char* path)
{
    // The root is checked as every entry is: where Windows is not on drive C, any user may make
    // the fixed install directory a junction to whatever the elevated walk should not empty.
    // RemoveDirectoryA takes the link itself, never what it points to.
    DWORD rootAttributes = GetFileAttributesA(path);
    if (rootAttributes != INVALID_FILE_ATTRIBUTES && (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        LogMessage(kTreeRootIsLinkRecord, path);
        if (!RemoveDirectoryA(path)) LogMessage(kDirectoryRemovalRecord, path, (int)GetLastError());
        return;
    }
    char pattern[MAX_PATH];
    if (!JoinPath(pattern, sizeof pattern, path, "*.*")) {
        LogMessage(kTreeTooLongRecord, path);
        return;
    }
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        LogMessage("%s", kNoFilesFoundRecord);
        return;
    }
    for (;;) {
        if (entry.cFileName[0] != '.') {
            char child[MAX_PATH];
            if (!JoinPath(child, sizeof child, path, entry.cFileName)) {
                LogMessage(kEntryTooLongRecord, path, entry.cFileName);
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
            LogMessage("%s", kFindNextFailedRecord);
            FindClose(search);
            return;
        }
    }
    FindClose(search);
    if (!RemoveDirectoryA(path))
        LogMessage(kDirectoryRemovalRecord, path, (int)GetLastError());
}
