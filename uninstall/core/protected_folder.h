// Fresh folders that only SYSTEM and Administrators can write, for the files this elevated
// program hands to another process to run (the native helper, the self-removal script).
//   kProtectedFolderSecurity        the folders' descriptor: owned by Administrators (not by the
//                                   creator, which a policy may make the user's own account), a
//                                   DACL for SYSTEM and Administrators, nothing inherited, and an
//                                   owner of anything inside that may only read its descriptor
//   FreshFolderCalls                where the run's fresh folders (the helper's and the script's)
//                                   go, how they are made and where their names' randomness comes
//                                   from, so that a test can move, watch or starve them;
//                                   kSystemFreshFolderCalls the real ones
//   CreateProtectedFolder(path, calls)   makes path with that descriptor; false when it already
//                                   exists (never reused) or cannot be made
//   WindowsTempFolder(folder, size) the Temp folder of the shared Windows folder; false if it
//                                   cannot be asked or does not fit
//   kFreshNameRandomBytes           how much of the system's cryptographic randomness a name holds
//   FormatFreshFolderName(...)      "<prefix>-<the random bytes in hex>"; false (and an empty
//                                   name) when it does not fit
//   WriteNewFile(path, bytes, size) writes a file that must not exist yet (an image another
//                                   process will run, the helper's outcome) whole; false, with
//                                   the last error, if not
//   MakeFreshProtectedFolder(parent, prefix, calls, folder, size)
//                                   a new folder "<parent>\<prefix>-<32 hex digits>" that this
//                                   call created itself; kFolderMade, kFolderNameTooLong,
//                                   kFolderNotMade or kFolderNoRandomName, with the last error
//                                   saying why
#pragma once
#include <windows.h>
#include <stddef.h>

enum {
    kFolderMade = 0,
    kFolderNameTooLong = -1,
    kFolderNotMade = -2,
    kFolderNoRandomName = -3,  // the system's random source failed: no guessable name instead
};

enum { kFreshNameRandomBytes = 16 };

extern const char kProtectedFolderSecurity[];

struct FreshFolderCalls {
    // As WindowsTempFolder: the parent of the run's fresh folders.
    bool (*parentFolder)(char* folder, size_t folderSize);
    // As CreateDirectoryA, which the folder's descriptor is handed to.
    BOOL(WINAPI* createDirectory)(LPCSTR path, LPSECURITY_ATTRIBUTES security);
    // As SystemRandomBytes (core/system_random): the names' randomness.
    bool (*randomBytes)(BYTE* buffer, size_t size);
};

extern const FreshFolderCalls kSystemFreshFolderCalls;

bool CreateProtectedFolder(const char* path, const FreshFolderCalls* calls);
bool WindowsTempFolder(char* folder, size_t folderSize);
bool FormatFreshFolderName(char* name, size_t nameSize, const char* prefix, const BYTE* random,
                           size_t randomSize);
bool WriteNewFile(const char* path, const void* bytes, DWORD size);
int MakeFreshProtectedFolder(const char* parent, const char* prefix, const FreshFolderCalls* calls,
                             char* folder, size_t folderSize);
