// File clean-up: the service log and the contents of the install directory.
//   CleanUpPackageFiles(journal, paths, &checkedInstallDir)
//                              the clean-up stage: the service log, then the install tree
//   CheckAndDeleteFile(journal, path)
//                              1 when the file was deleted or did not exist, 0 otherwise
//   HasLogExtension(path)      true when the path ends in ".log" (case-sensitive)
//   DeleteDirectoryTree(journal, path, calls, &checkedRoot)
//                              depth-first removal that spares ".log" entries, dot entries and
//                              the targets of links (the tree's root included: a root that is a
//                              link, or that a link above it leads elsewhere, is not walked; only
//                              a link itself may go), and never cuts an over-long path short.
//                              It walks by the wide names on the disk, each entry opened relative
//                              to its folder's handle and deleted through its own. checkedRoot
//                              gets the root it opened and checked (before the walk begins), for
//                              the caller to hold and close; NULL when the root was not walked
//   RemoveTreeThroughHandle(journal, root, calls)
//                              the same walk below an open folder sparing nothing (dot names and
//                              ".log" entries go too), then the folder itself: what remains of
//                              the install directory after the run's end
//   TreeWalkCalls              the walk's opening of an entry, replaceable so that a test can
//                              change the tree at that moment; kSystemTreeWalkCalls the real one
//   IsSparedEntryName(name, chars)
//                              a wide name the walk leaves alone: a leading dot, or ".log" at its
//                              end (case-sensitive)
//   NameForRecord(name, chars, out, outSize)
//                              a wide name as the log shows it, in the ANSI code page without
//                              best-fit replacements; false when it does not fit
//   k...Record                 the records it writes (formats: the path, then an error code)
// Every call records into, and counts in, the journal it is handed (core/run_journal.h).
#pragma once
#include <windows.h>
#include <stddef.h>

#include "core/install_paths.h"
#include "core/link_safe_open.h"

constexpr char kInvalidPathRecord[] = "CheckAndDeleteFile: Invalid file path";
constexpr char kFileAbsentRecord[] = "CheckAndDeleteFile: File does not exist: %s";
constexpr char kAttributesFailedRecord[] =
    "CheckAndDeleteFile: GetFileAttributes failed for %s, Error=0x%08X";
constexpr char kPathIsDirectoryRecord[] = "CheckAndDeleteFile: Path is a directory, not a file: %s";
constexpr char kFileDeletedRecord[] = "CheckAndDeleteFile: File deleted successfully: %s";
constexpr char kFileNotDeletedRecord[] = "CheckAndDeleteFile: DeleteFile failed for %s, Error=0x%08X";
constexpr char kTreeTooLongRecord[] = "Path too long, left in place: %s\n";
constexpr char kEntryTooLongRecord[] = "Path too long, left in place: %s\\%s\n";  // folder, entry
constexpr char kNoFilesFoundRecord[] = "No files found.\n";
constexpr char kTreeRootIsLinkRecord[] = "Directory is a link, not walked: %s\n";
constexpr char kFindNextFailedRecord[] = "Couldn't find next file.\n";
constexpr char kDirectoryRemovalRecord[] = "delete directory path=%s error=%d\n";  // only on failure

struct RunJournal;

int CheckAndDeleteFile(RunJournal* journal, const char* path);
bool HasLogExtension(const char* path);
struct TreeWalkCalls {
    // As OpenEntryAsItself: the entry `name` of the open folder `parent`, a link as itself.
    NtStatus (*openEntry)(HANDLE parent, const wchar_t* name, size_t chars, ACCESS_MASK access,
                          ULONG disposition, ULONG options, HANDLE* entry);
};

extern const TreeWalkCalls kSystemTreeWalkCalls;

// The longest name the file systems hold (255 UTF-16 units), at 3 bytes a unit in the widest
// ANSI code page (UTF-8), and its NUL.
enum { kRecordNameSize = 768 };

void CleanUpPackageFiles(RunJournal* journal, const InstallPaths* paths, HANDLE* checkedInstallDir);
void DeleteDirectoryTree(RunJournal* journal, const char* path, const TreeWalkCalls* calls, HANDLE* checkedRoot);
void RemoveTreeThroughHandle(RunJournal* journal, HANDLE root, const TreeWalkCalls* calls);
bool IsSparedEntryName(const wchar_t* name, size_t chars);
bool NameForRecord(const wchar_t* name, size_t chars, char* out, size_t outSize);
