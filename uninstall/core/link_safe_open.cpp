// Opening files and folders as themselves. A path string is looked up again at every call, so a
// link made or swapped in anywhere along it leads there; a handle stays the thing that was
// opened. So the elevated run opens the fixed folders once, checks what it got, and reaches
// everything below them relative to that handle, by the wide names the disk holds.
#include "core/link_safe_open.h"

#include <winternl.h>

enum {
    kFileStandardInformation = 5,
    kFileInternalInformation = 6,
    kFileDispositionInformation = 13,
    kFileAttributeTagInformation = 35,
};

struct AttributeTag {
    ULONG attributes;
    ULONG reparseTag;
};

NtStatus OpenEntryAsItself(HANDLE parent, const wchar_t* name, size_t chars, ACCESS_MASK access,
                           ULONG disposition, ULONG options, HANDLE* entry)
{
    *entry = NULL;
    // An empty name opens the parent itself again (with other access), never another entry.
    const NtStatus kStatusObjectNameInvalid = (NtStatus)0xC0000033;
    if (chars > 32767 || (chars == 0 && parent == NULL)) return kStatusObjectNameInvalid;
    UNICODE_STRING unicodeName;
    unicodeName.Buffer = (PWSTR)name;
    unicodeName.Length = unicodeName.MaximumLength = (USHORT)(chars * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicodeName, OBJ_CASE_INSENSITIVE, parent, NULL);
    IO_STATUS_BLOCK io;
    // Sharing read, write and delete, as a lister does: the walk must not lock out whoever else
    // holds an entry, and a file held without delete sharing refuses this open, so it is passed
    // over as before. Any user who may read a file may take a batch oplock on it and never
    // acknowledge its break, and an open that conflicts with it waits for that acknowledgment
    // for ever; so the open completes at once, and one that the oplock's break answered is
    // closed again and refused (OpenedOrRefused), as an entry that cannot be opened.
    NtStatus status = NtCreateFile(entry, access | SYNCHRONIZE, &attributes, &io, NULL, 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
                                       FILE_COMPLETE_IF_OPLOCKED,
                                   NULL, 0);
    return OpenedOrRefused(status, entry);
}

NtStatus OpenedOrRefused(NtStatus status, HANDLE* entry)
{
    // A success code: the handle is real, and whoever holds the oplock is still being asked.
    if (status == kStatusOplockBreakInProgress) {
        if (*entry) CloseHandle(*entry);
        *entry = NULL;
        return status;
    }
    if (status != 0) *entry = NULL;
    return status;
}

bool IsOpenedLink(HANDLE handle)
{
    AttributeTag tag = {0, 0};
    IO_STATUS_BLOCK io;
    // Not knowing is treated as a link: nothing is descended into or written on a guess.
    if (NtQueryInformationFile(handle, &io, &tag, sizeof tag,
                               (FILE_INFORMATION_CLASS)kFileAttributeTagInformation) != 0)
        return true;
    return (tag.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

LONGLONG OpenedFileId(HANDLE handle)
{
    LARGE_INTEGER id;
    IO_STATUS_BLOCK io;
    if (NtQueryInformationFile(handle, &io, &id, sizeof id,
                               (FILE_INFORMATION_CLASS)kFileInternalInformation) != 0)
        return 0;
    return id.QuadPart;
}

ULONG OpenedNameCount(HANDLE handle)
{
    struct {
        LARGE_INTEGER allocationSize;
        LARGE_INTEGER endOfFile;
        ULONG numberOfLinks;
        BOOLEAN deletePending;
        BOOLEAN directory;
    } standard;
    IO_STATUS_BLOCK io;
    if (NtQueryInformationFile(handle, &io, &standard, sizeof standard,
                               (FILE_INFORMATION_CLASS)kFileStandardInformation) != 0)
        return 0;
    return standard.numberOfLinks;
}

NtStatus DeleteThroughHandle(HANDLE handle)
{
    BOOLEAN deleteFile = TRUE;
    IO_STATUS_BLOCK io;
    return NtSetInformationFile(handle, &io, &deleteFile, sizeof deleteFile,
                                (FILE_INFORMATION_CLASS)kFileDispositionInformation);
}

static bool StartsWith(const wchar_t* text, const wchar_t* head)
{
    while (*head)
        if (*text++ != *head++) return false;
    return true;
}

bool IsFinalPathOf(const wchar_t* finalPath, const wchar_t* fixedPath)
{
    if (finalPath == NULL || fixedPath == NULL) return false;
    const wchar_t* final = finalPath;
    const wchar_t* fixed = fixedPath;
    if (StartsWith(final, L"\\\\?\\UNC\\")) {
        final += 8;
        if (!StartsWith(fixed, L"\\\\")) return false;
        fixed += 2;
    } else if (StartsWith(final, L"\\\\?\\")) {
        final += 4;
    }
    if (*final == L'\0') return false;
    return CompareStringOrdinal(final, -1, fixed, -1, TRUE) == CSTR_EQUAL;
}

bool OpenedPathIs(HANDLE handle, const char* fixedPath)
{
    wchar_t fixed[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, fixedPath, -1, fixed, MAX_PATH) == 0)
        return false;
    // Room for any fixed path: a final path that does not fit is some other place.
    wchar_t final[MAX_PATH + 16];
    DWORD length = GetFinalPathNameByHandleW(handle, final, sizeof final / sizeof final[0],
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof final / sizeof final[0]) return false;
    return IsFinalPathOf(final, fixed);
}

int OpenFixedFolder(const char* path, ACCESS_MASK access, HANDLE* folder)
{
    *folder = NULL;
    wchar_t ntPath[4 + MAX_PATH] = L"\\??\\";
    int converted =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, ntPath + 4, MAX_PATH);
    if (converted <= 1) return kFolderMissing;
    HANDLE opened;
    if (OpenEntryAsItself(NULL, ntPath, 4 + converted - 1, access | FILE_READ_ATTRIBUTES, FILE_OPEN,
                          FILE_DIRECTORY_FILE, &opened) != 0)
        return kFolderMissing;
    if (IsOpenedLink(opened)) {
        *folder = opened;
        return kFolderIsLink;
    }
    // A link above the folder (C:\Program Files (x86) made a junction where Windows is not on
    // drive C) is followed by any open by path; the final path shows where the open arrived.
    // Wine 8 opens a Unix symbolic link as its target even as itself, so there this check is
    // also what refuses a folder that is itself a link.
    if (!OpenedPathIs(opened, path)) {
        CloseHandle(opened);
        return kFolderElsewhere;
    }
    *folder = opened;
    return kFolderOpened;
}
