// File clean-up: the service log and the contents of the install directory. The walk spares
// ".log" entries and dot names, never follows a link, and never cuts a path short (a cut path
// could name some other file).
//
// The walk never makes a name from the disk into a path: the narrow calls convert each name
// through the ANSI code page, whose best-fit mapping turns U+FF3C or U+2216 into a backslash, so
// that a folder named x<U+FF3C>..<U+FF3C>..<U+FF3C>victim came back as a path out of the tree.
// It lists each folder from its open handle by wide names, opens every entry relative to that
// handle as itself (a link as the link), and deletes through the entry's own handle, so that an
// entry swapped during the walk is met as what it is then.
#include "core/file_cleanup.h"

#include <windows.h>
#include <winternl.h>
#include <string.h>
#include <wchar.h>

#include "core/activity_log.h"
#include "core/path_join.h"
#include "core/run_journal.h"

int CheckAndDeleteFile(RunJournal* journal, const char* path)
{
    if (path == NULL || path[0] == '\0') {
        LogFailure(journal, "%s", kInvalidPathRecord);
        return 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            LogMessage(journal, kFileAbsentRecord, path);
            return 1;
        }
        LogFailure(journal, kAttributesFailedRecord, path, (unsigned)error);
        return 0;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        LogFailure(journal, kPathIsDirectoryRecord, path);
        return 0;
    }
    if (DeleteFileA(path)) {
        CountOutcome(journal, kFilesDeleted);
        LogMessage(journal, kFileDeletedRecord, path);
        return 1;
    }
    CountOutcome(journal, kFilesLeft);
    LogFailure(journal, kFileNotDeletedRecord, path, (unsigned)GetLastError());
    return 0;
}

bool HasLogExtension(const char* path)
{
    if (path == NULL) return false;
    size_t length = strlen(path);
    return length >= 4 && lstrcmpA(path + length - 4, ".log") == 0;
}

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine,
                                               PVOID apcContext, PIO_STATUS_BLOCK io, PVOID buffer,
                                               ULONG length, FILE_INFORMATION_CLASS infoClass,
                                               BOOLEAN returnSingleEntry, PUNICODE_STRING fileName,
                                               BOOLEAN restartScan);

enum { kFileIdFullDirectoryInformation = 38 };
const NtStatus kStatusNoMoreFiles = (NtStatus)0x80000006;

// FILE_ID_FULL_DIR_INFORMATION: an entry as its folder lists it.
struct ListedEntry {
    ULONG nextEntryOffset;
    ULONG fileIndex;
    LARGE_INTEGER times[4];
    LARGE_INTEGER endOfFile;
    LARGE_INTEGER allocationSize;
    ULONG attributes;
    ULONG nameBytes;
    ULONG eaSize;
    LARGE_INTEGER fileId;
    WCHAR name[1];
};

const TreeWalkCalls kSystemTreeWalkCalls = {.openEntry = OpenEntryAsItself};

bool IsSparedEntryName(const wchar_t* name, size_t chars)
{
    if (chars == 0) return false;
    if (name[0] == L'.') return true;
    return chars >= 4 && wmemcmp(name + chars - 4, L".log", 4) == 0;
}

bool NameForRecord(const wchar_t* name, size_t chars, char* out, size_t outSize)
{
    if (outSize == 0) return false;
    out[0] = '\0';
    if (chars == 0) return true;
    // Without best fit: a name shown as a path it is not ("x\..\..\victim") would mislead
    // whoever reads the log; what the code page cannot show is "?". UTF-8 has no best fit and
    // takes no such flag.
    DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int written =
        WideCharToMultiByte(CP_ACP, flags, name, (int)chars, out, (int)outSize - 1, NULL, NULL);
    if (written <= 0) {
        out[0] = '\0';
        return false;
    }
    out[written] = '\0';
    return true;
}

// The records name every entry by its full path in a MAX_PATH text. A wide walk could delete
// deeper than that, but then it would remove what no record can name; so the limits stay those
// of the narrow walk the records were made for: an entry is handled only when its path fits,
// and a folder is walked only when its path leaves room for its search pattern "\*.*" (the old
// walk's), which also bounds how deep the walk goes (and its stack).
static bool FolderFitsTheRecords(const char* path)
{
    char pattern[MAX_PATH];
    return JoinPath(pattern, sizeof pattern, path, "*.*");
}

// What the handle is, opened again as itself with delete access and deleted through that open.
static NtStatus DeleteReopened(HANDLE opened, ULONG options)
{
    HANDLE removable;
    NtStatus status =
        OpenEntryAsItself(opened, L"", 0, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, options, &removable);
    if (status == 0) {
        status = DeleteThroughHandle(removable);
        CloseHandle(removable);
    }
    return status;
}

// A folder is listed through a handle without delete access, which a folder in use (the
// running uninstaller's own) would refuse; it is opened again only to remove it, and that open's
// refusal is the record's error, as RemoveDirectoryA's was.
static void RemoveOpenedFolder(RunJournal* journal, HANDLE folder, const char* path)
{
    NtStatus status = DeleteReopened(folder, FILE_DIRECTORY_FILE);
    if (status != 0) LogMessage(journal, kDirectoryRemovalRecord, path, (int)RtlNtStatusToDosError(status));
}

// What the walk leaves: the clean-up spares ".log" entries and dot names, the removal after the
// run's end spares nothing (as the "rd /S" it stands for).
enum TreeSparing { kSpareLogAndDotEntries, kSpareNothing };

// One walk's fixed terms, handed down to every folder it goes into.
struct TreeWalk {
    const TreeWalkCalls* calls;
    TreeSparing sparing;
    RunJournal* journal;
};

static void DeleteOpenedTree(const TreeWalk* walk, HANDLE folder, const char* path);

// An entry listed as a link: only the link may go, and only when what opened is the link itself
// (Wine 8 opens a Unix symbolic link as its target even as itself: there it stays).
static void DeleteLinkEntry(const TreeWalk* walk, HANDLE parent, const ListedEntry* listed)
{
    HANDLE link;
    if (walk->calls->openEntry(parent, listed->name, listed->nameBytes / sizeof(wchar_t),
                         DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, &link) != 0)
        return;
    if (IsOpenedLink(link)) DeleteThroughHandle(link);
    CloseHandle(link);
}

// A folder opened must be the one listed before the walk goes into it: one swapped since (for a
// link Windows opens as itself, or Wine as its target) has another id, and is passed over. A
// file system that lists no ids gives no such proof; the link checks still hold there.
static bool IsTheListedEntry(HANDLE opened, const ListedEntry* listed)
{
    LONGLONG listedId = listed->fileId.QuadPart;
    if (listedId == 0 || listedId == -1) return true;
    return OpenedFileId(opened) == listedId;
}

// A file is opened as itself and deleted through that handle: whatever is there by then, a link
// swapped in included, only that entry goes. (Wine 8 cannot show a Unix link to a file: it lists
// one as a plain file and opens its target, swapped in or there from the start; a check of the
// file's id would cost the walk a query a file and close only the swapped half of that gap.)
static void DeleteFileEntry(const TreeWalk* walk, HANDLE parent, const ListedEntry* listed)
{
    HANDLE file;
    // Read-only files and files held without delete sharing refuse this and stay, silently (but
    // counted for the run's outcome).
    if (walk->calls->openEntry(parent, listed->name, listed->nameBytes / sizeof(wchar_t),
                               DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                               &file) != 0) {
        CountOutcome(walk->journal, kFilesLeft);
        return;
    }
    CountOutcome(walk->journal, DeleteThroughHandle(file) == 0 ? kFilesDeleted : kFilesLeft);
    CloseHandle(file);
}

static void DeleteFolderEntry(const TreeWalk* walk, HANDLE parent, const ListedEntry* listed, const char* path)
{
    if (!FolderFitsTheRecords(path)) {
        LogFailure(walk->journal, kTreeTooLongRecord, path);
        return;
    }
    HANDLE folder;
    if (walk->calls->openEntry(parent, listed->name, listed->nameBytes / sizeof(wchar_t),
                               FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_DIRECTORY_FILE,
                               &folder) != 0) {
        LogFailure(walk->journal, "%s", kNoFilesFoundRecord);
        return;
    }
    if (IsOpenedLink(folder)) {
        // Made a link since it was listed (in place, or swapped): never descended into, and
        // only the link may go.
        DeleteReopened(folder, 0);
    } else if (IsTheListedEntry(folder, listed)) {
        DeleteOpenedTree(walk, folder, path);
    }
    CloseHandle(folder);
}

static bool IsDotOrDotDot(const wchar_t* name, size_t chars)
{
    return (chars == 1 && name[0] == L'.') || (chars == 2 && name[0] == L'.' && name[1] == L'.');
}

static void DeleteListedEntry(const TreeWalk* walk, HANDLE folder, const char* path, const ListedEntry* listed)
{
    size_t chars = listed->nameBytes / sizeof(wchar_t);
    if (chars == 0 || IsDotOrDotDot(listed->name, chars)) return;
    if (walk->sparing == kSpareLogAndDotEntries && listed->name[0] == L'.') return;
    char name[kRecordNameSize];
    NameForRecord(listed->name, chars, name, sizeof name);
    char child[MAX_PATH];
    if (!JoinPath(child, sizeof child, path, name)) {
        LogFailure(walk->journal, kEntryTooLongRecord, path, name);
    } else if (walk->sparing == kSpareLogAndDotEntries && IsSparedEntryName(listed->name, chars)) {
        // spared, file or directory alike
    } else if (listed->attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        DeleteLinkEntry(walk, folder, listed);
    } else if (listed->attributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteFolderEntry(walk, folder, listed, child);
    } else {
        DeleteFileEntry(walk, folder, listed);
    }
}

// Lists the open folder in batches, handles each entry depth-first in the order listed, then
// removes the folder through its handle.
static void DeleteOpenedTree(const TreeWalk* walk, HANDLE folder, const char* path)
{
    LONGLONG listing[512];  // 4 KiB, 8-byte aligned as the entries need
    for (BOOLEAN first = TRUE;; first = FALSE) {
        IO_STATUS_BLOCK io;
        NtStatus status = NtQueryDirectoryFile(
            folder, NULL, NULL, NULL, &io, listing, sizeof listing,
            (FILE_INFORMATION_CLASS)kFileIdFullDirectoryInformation, FALSE, NULL, first);
        if (status == kStatusNoMoreFiles) break;
        if (status != 0) {
            LogFailure(walk->journal, "%s", first ? kNoFilesFoundRecord : kFindNextFailedRecord);
            return;
        }
        for (const ListedEntry* listed = (const ListedEntry*)listing;;
             listed = (const ListedEntry*)((const char*)listed + listed->nextEntryOffset)) {
            DeleteListedEntry(walk, folder, path, listed);
            if (listed->nextEntryOffset == 0) break;
        }
    }
    RemoveOpenedFolder(walk->journal, folder, path);
}

void DeleteDirectoryTree(RunJournal* journal, const char* path, const TreeWalkCalls* calls, HANDLE* checkedRoot)
{
    *checkedRoot = NULL;
    // The root is opened once, as itself, and must be the fixed folder: where Windows is not on
    // drive C any user may make the install directory, or C:\Program Files (x86) above it, a
    // junction to whatever the elevated walk should not empty.
    HANDLE root;
    switch (OpenFixedFolder(path, FILE_LIST_DIRECTORY, &root)) {
    case kFolderMissing:
        LogMessage(journal, "%s", kNoFilesFoundRecord);
        return;
    case kFolderIsLink:
        // The link itself may go, never what it points to.
        LogFailure(journal, kTreeRootIsLinkRecord, path);
        RemoveOpenedFolder(journal, root, path);
        CloseHandle(root);
        return;
    case kFolderElsewhere:
        LogFailure(journal, kTreeRootIsLinkRecord, path);
        return;
    }
    // Handed over before the walk begins: a walk that never ends still leaves the run the folder
    // it checked, for the removal after the run's end.
    InterlockedExchangePointer(checkedRoot, root);
    const TreeWalk walk = {calls, kSpareLogAndDotEntries, journal};
    if (FolderFitsTheRecords(path)) DeleteOpenedTree(&walk, root, path);
    else LogFailure(journal, kTreeTooLongRecord, path);
}

void RemoveTreeThroughHandle(RunJournal* journal, HANDLE root, const TreeWalkCalls* calls)
{
    // Listed through a fresh open of the same folder: the handle handed down shares its listing's
    // place with the clean-up's walk, which has already read it to its end (Wine 8 goes on from
    // there even when asked to start again).
    HANDLE folder;
    if (OpenEntryAsItself(root, L"", 0, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_OPEN,
                          FILE_DIRECTORY_FILE, &folder) != 0)
        return;
    const TreeWalk walk = {calls, kSpareNothing, journal};
    if (!IsOpenedLink(folder) && OpenedFileId(folder) == OpenedFileId(root)) DeleteOpenedTree(&walk, folder, "");
    CloseHandle(folder);
}

void CleanUpPackageFiles(RunJournal* journal, const InstallPaths* paths, HANDLE* checkedInstallDir)
{
    CheckAndDeleteFile(journal, paths->serviceLogPath);
    DeleteDirectoryTree(journal, paths->installDir, &kSystemTreeWalkCalls, checkedInstallDir);
}
