// Self-removal: the batch script that removes the install directory and itself after the exit.
//   kSelfRemovalScriptName, kSelfRemovalFolderPrefix   "uninstall_temp.bat", in a fresh folder
//                                 "<Windows>\Temp\TarveqRemoval-..." that only SYSTEM and
//                                 Administrators can write
//   FormatSelfRemovalScript(...)  the script text (LF line ends, before text-mode translation);
//                                 0, or -1 (and an empty text) when it does not fit
//   FormatSelfRemovalCommand(...) the interpreter's command line that runs the script and then
//                                 removes its folder; 0, or -1 (and an empty text)
//   LaunchSelfRemoval(paths)      writes the script into its fresh folder and starts it without
//                                 waiting; 0 when started, -1 otherwise (nothing logged, and
//                                 neither script nor folder left behind)
//   SelfRemovalPlace              where the fresh folder is made and through which call, so that
//                                 tests can move it or watch it being made
//   LaunchSelfRemovalIn(paths, place)   the same in the place given
#pragma once
#include <stddef.h>
#include "core/install_paths.h"
#include "core/protected_folder.h"

extern const char kSelfRemovalScriptName[];
extern const char kSelfRemovalFolderPrefix[];

struct SelfRemovalPlace {
    const char* parentFolder;                 // the Windows folder's Temp in the product
    CreateDirectoryFunction createDirectory;  // CreateDirectoryA in the product
};

int FormatSelfRemovalScript(char* script, size_t scriptSize, const char* installDir,
                            const char* scriptPath, const char* scriptFolder);
int FormatSelfRemovalCommand(char* commandLine, size_t commandLineSize, const char* scriptPath,
                             const char* scriptFolder);
int LaunchSelfRemoval(const InstallPaths* paths);
int LaunchSelfRemovalIn(const InstallPaths* paths, const SelfRemovalPlace* place);
