// Self-removal: the batch script that removes the install directory and itself after the exit.
//   FormatSelfRemovalScript(...)  the script text (LF line ends, before text-mode translation);
//                                 0, or -1 (and an empty text) when it does not fit
//   LaunchSelfRemoval(paths)      writes the script to the temporary folder and starts it without
//                                 waiting; 0 when started, -1 otherwise (nothing logged, and no
//                                 script left behind: one cut short by a failed write is not run)
#pragma once
#include <stddef.h>
#include "core/install_paths.h"

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* installDir,
                            const char* scriptPath);
int LaunchSelfRemoval(const InstallPaths* paths);
