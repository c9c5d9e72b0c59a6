// Opening files and folders as themselves: never through a link, never by a name from the disk
// made into a path. The clean-up walk and the activity log open through here.
//   OpenEntryAsItself(parent, name, chars, access, disposition, options, &entry)
//                           NtCreateFile of the entry `name` (wide, `chars` long) of the open
//                           folder `parent` (or of an NT path when parent is NULL), a link opened
//                           as the link, sharing read, write and delete, never waiting for an
//                           oplock's break; an NTSTATUS (kStatusOplockBreakInProgress: refused,
//                           nothing left open). An empty name opens the folder `parent` itself
//                           again
//   OpenedOrRefused(status, &entry)
//                           what an open's NTSTATUS leaves: the entry only on 0; an open that an
//                           oplock's break answered is closed and refused
//   OpenFixedFolder(path, access, &folder)
//                           the folder at the fixed ANSI path, opened as itself and checked to be
//                           the folder that path names: kFolderOpened, kFolderMissing (not
//                           opened), kFolderIsLink (what was opened is a link: *folder is that
//                           link, for the caller to remove or close), kFolderElsewhere (it is not
//                           the folder the path names: a link above it; closed)
//   IsOpenedLink(handle)    what the handle is has a reparse point (a junction or symbolic link
//                           opened as itself)
//   OpenedFileId(handle)    the file system's id of what the handle is, 0 when it has none
//   DeleteThroughHandle(handle)
//                           marks it for deletion when its last handle closes; an NTSTATUS
//   IsFinalPathOf(finalPath, fixedPath)
//                           the final path the system gives for a handle ("\\?\C:\...",
//                           "\\?\UNC\server\share\...") names fixedPath, compared as the file
//                           system compares names (case-insensitively); no I/O
//   OpenedPathIs(handle, fixedPath)
//                           the handle's final path names fixedPath (ANSI)
//   OpenedNameCount(handle) how many names (hard links) what the handle is has; 0 when unknown
#pragma once
#include <windows.h>
#include <stddef.h>

typedef LONG NtStatus;

// An open asked to complete at once on a file someone holds an oplock on, while its holder is
// asked to let go (a success code, with a handle).
const NtStatus kStatusOplockBreakInProgress = (NtStatus)0x00000108;

enum {
    kFolderOpened = 0,
    kFolderMissing = -1,
    kFolderIsLink = -2,
    kFolderElsewhere = -3,
};

NtStatus OpenEntryAsItself(HANDLE parent, const wchar_t* name, size_t chars, ACCESS_MASK access,
                           ULONG disposition, ULONG options, HANDLE* entry);
NtStatus OpenedOrRefused(NtStatus status, HANDLE* entry);
int OpenFixedFolder(const char* path, ACCESS_MASK access, HANDLE* folder);
bool IsOpenedLink(HANDLE handle);
LONGLONG OpenedFileId(HANDLE handle);
NtStatus DeleteThroughHandle(HANDLE handle);
bool IsFinalPathOf(const wchar_t* finalPath, const wchar_t* fixedPath);
bool OpenedPathIs(HANDLE handle, const char* fixedPath);
ULONG OpenedNameCount(HANDLE handle);
