// File clean-up: the service log and the contents of the install directory.
//   CheckAndDeleteFile(path)   1 when the file was deleted or did not exist, 0 otherwise
//   HasLogExtension(path)      true when the path ends in ".log" (case-sensitive)
//   DeleteDirectoryTree(path)  depth-first removal that spares ".log" entries, dot entries and
//                              the targets of links (the tree's root included: a root that is a
//                              link is not walked, only the link may go), and never cuts an
//                              over-long path short
//   k...Record                 the records it writes (formats: the path, then an error code)
#pragma once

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

int CheckAndDeleteFile(const char* path);
bool HasLogExtension(const char* path);
void DeleteDirectoryTree(const char* path);
