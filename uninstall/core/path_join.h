// Path joins: every path this program builds from a folder and a name is built here, and a path
// that does not fit is refused, never cut short (a cut path could name some other file).
//   JoinPath(out, outSize, folder, name)   "<folder>\<name>"; false, with out empty, when it
//                                          does not fit in outSize bytes with its NUL
//   SystemFolder(out, outSize)             the system directory; false, with out empty, when
//                                          the system cannot name it or it does not fit
//   SystemFolderPath(out, outSize, name)   the same under the system directory; false also when
//                                          the system cannot name that directory
//   (a path that does not fit leaves ERROR_FILENAME_EXCED_RANGE as the last error)
#pragma once
#include <stddef.h>

bool JoinPath(char* out, size_t outSize, const char* folder, const char* name);
bool SystemFolder(char* out, size_t outSize);
bool SystemFolderPath(char* out, size_t outSize, const char* name);
