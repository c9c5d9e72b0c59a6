// Fresh protected folders: where this elevated program writes what another process will run, so
// that no unelevated program of the same user can plant, swap or extend it before it runs.
#include "core/protected_folder.h"

#include <sddl.h>
#include <string.h>

#include "core/last_error.h"
#include "core/path_join.h"
#include "core/system_random.h"

const char kProtectedFolderSecurity[] =
    "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)";

const FreshFolderCalls kSystemFreshFolderCalls = {
    .parentFolder = WindowsTempFolder,
    .createDirectory = CreateDirectoryA,
    .randomBytes = SystemRandomBytes,
};

// Names tried before giving up: each one that exists was made by someone else, never reused.
static const int kFreshNameAttempts = 16;

bool CreateProtectedFolder(const char* path, const FreshFolderCalls* calls)
{
    // A protected DACL: nothing inherited from the Temp folder, where every user may create
    // files and folders. And Administrators as owner: the owner may always rewrite the DACL,
    // and the policy "Default owner for objects created by Administrators: object creator"
    // makes the user's own account the owner of what an elevated process creates. The files
    // made inside get that owner all the same, so an inherited OWNER RIGHTS entry takes the place
    // of the owner's implicit READ_CONTROL and WRITE_DAC: whoever owns one may read its
    // descriptor and nothing more. SYSTEM and Administrators keep their own entries.
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSecurity, SDDL_REVISION_1,
                                                              &descriptor, NULL))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    BOOL created = calls->createDirectory(path, &attributes);
    KeepingLastError([&] { LocalFree(descriptor); });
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

bool FormatFreshFolderName(char* name, size_t nameSize, const char* prefix, const BYTE* random,
                           size_t randomSize)
{
    static const char kHexDigits[] = "0123456789abcdef";
    size_t prefixLength = strlen(prefix);
    if (nameSize < prefixLength + 1 + 2 * randomSize + 1) {
        if (nameSize > 0) name[0] = '\0';
        return false;
    }
    memcpy(name, prefix, prefixLength);
    char* digits = name + prefixLength;
    *digits++ = '-';
    for (size_t i = 0; i < randomSize; ++i) {
        *digits++ = kHexDigits[random[i] >> 4];
        *digits++ = kHexDigits[random[i] & 0xF];
    }
    *digits = '\0';
    return true;
}

int MakeFreshProtectedFolder(const char* parent, const char* prefix, const FreshFolderCalls* calls,
                             char* folder, size_t folderSize)
{
    // The name comes from the system's cryptographic source alone: a process id or a tick
    // count is something every user sees, and so can create first.
    for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
        BYTE random[kFreshNameRandomBytes];
        if (!calls->randomBytes(random, sizeof random)) {
            if (folderSize > 0) folder[0] = '\0';
            SetLastError(NTE_FAIL);
            return kFolderNoRandomName;
        }
        char name[MAX_PATH];
        if (!FormatFreshFolderName(name, sizeof name, prefix, random, sizeof random) ||
            !JoinPath(folder, folderSize, parent, name)) {
            if (folderSize > 0) folder[0] = '\0';
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return kFolderNameTooLong;
        }
        if (CreateProtectedFolder(folder, calls)) return kFolderMade;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    if (folderSize > 0) folder[0] = '\0';
    return kFolderNotMade;
}

bool WriteNewFile(const char* path, const void* bytes, DWORD size)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, size, &written, NULL) && written == size;
    DWORD error = GetLastError();
    BOOL closed = CloseHandle(file);
    if (!ok) SetLastError(error != ERROR_SUCCESS ? error : (DWORD)ERROR_WRITE_FAULT);
    return closed && ok;
}
