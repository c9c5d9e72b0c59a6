// Fresh folders that only SYSTEM and Administrators can write, for the files this elevated
// program hands to another process to run (the native helper, the self-removal script).
//   kProtectedFolderSecurity        the folders' DACL: SYSTEM and Administrators, nothing inherited
//   CreateDirectoryFunction         CreateDirectoryA's shape, so that a test can watch the call
//   CreateProtectedFolder(path, create)   makes path with that DACL; false when it already exists
//                                   (never reused) or cannot be made
//   WindowsTempFolder(folder, size) the Temp folder of the shared Windows folder; false if it
//                                   cannot be asked or does not fit
//   MakeFreshProtectedFolder(...)   a new folder "<parent>\<prefix>-<pid>-<tick>-<n>" that this
//                                   call created itself; kFolderMade, kFolderNameTooLong or
//                                   kFolderNotMade
#pragma once
#include <windows.h>
#include <stddef.h>

enum {
    kFolderMade = 0,
    kFolderNameTooLong = -1,
    kFolderNotMade = -2,
};

extern const char kProtectedFolderSecurity[];

typedef BOOL(WINAPI* CreateDirectoryFunction)(LPCSTR path, LPSECURITY_ATTRIBUTES security);

bool CreateProtectedFolder(const char* path, CreateDirectoryFunction createDirectory);
bool WindowsTempFolder(char* folder, size_t folderSize);
int MakeFreshProtectedFolder(const char* parent, const char* prefix,
                             CreateDirectoryFunction createDirectory, char* folder, size_t folderSize);
