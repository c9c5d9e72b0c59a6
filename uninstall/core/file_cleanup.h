// File clean-up: the service log and the contents of the install directory.
//   CheckAndDeleteFile(path)   1 when the file was deleted or did not exist, 0 otherwise
//   HasLogExtension(path)      true when the path ends in ".log" (case-sensitive)
//   DeleteDirectoryTree(path)  depth-first removal that spares ".log" entries, dot entries and
//                              the targets of links, and never cuts an over-long path short
#pragma once

int CheckAndDeleteFile(const char* path);
bool HasLogExtension(const char* path);
void DeleteDirectoryTree(const char* path);
