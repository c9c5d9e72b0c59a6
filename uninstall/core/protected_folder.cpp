// Fresh protected folders: where this elevated program writes what another process will run, so
// that no unelevated program of the same user can plant, swap or extend it before it runs.
#include "core/protected_folder.h"

#include <sddl.h>
#include <stdio.h>

#include "core/path_join.h"

const char kProtectedFolderSecurity[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Names tried before giving up: each one that exists was made by someone else, never reused.
static const int kFreshNameAttempts = 16;

bool CreateProtectedFolder(const char* path, CreateDirectoryFunction createDirectory)
{
    // A protected DACL: nothing inherited from the Temp folder, where every user may create
    // files and folders.
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSecurity, SDDL_REVISION_1,
                                                              &descriptor, NULL))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    BOOL created = createDirectory(path, &attributes);
    DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return created != FALSE;
}

bool WindowsTempFolder(char* folder, size_t folderSize)
{
    // The shared Windows folder even for a program a Terminal Server would give a per-user one
    // (that one lies in the user's profile, where the user may write).
    char windows[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(windows, sizeof windows);
    if (length == 0 || length >= sizeof windows) return false;
    return JoinPath(folder, folderSize, windows, "Temp");
}

int MakeFreshProtectedFolder(const char* parent, const char* prefix,
                             CreateDirectoryFunction createDirectory, char* folder, size_t folderSize)
{
    for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
        char name[MAX_PATH];
        int length = snprintf(name, sizeof name, "%s-%lu-%lu-%d", prefix, GetCurrentProcessId(),
                              GetTickCount(), attempt);
        if (length < 0 || (size_t)length >= sizeof name ||
            !JoinPath(folder, folderSize, parent, name)) {
            if (folderSize > 0) folder[0] = '\0';
            return kFolderNameTooLong;
        }
        if (CreateProtectedFolder(folder, createDirectory)) return kFolderMade;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    if (folderSize > 0) folder[0] = '\0';
    return kFolderNotMade;
}
