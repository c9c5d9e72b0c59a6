// System DLLs: the DLL search limited to the system directory, and DLLs loaded by full path.
#include "core/system_dlls.h"

#include "core/path_join.h"

void LimitDllSearchToSystem()
{
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD flags);
    SetDefaultDllDirectoriesFunction setDefaultDllDirectories =
        OptionalKernelExport<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
    if (setDefaultDllDirectories) setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemDll(const char* fileName)
{
    // A full path needs no search and none of the LOAD_LIBRARY_SEARCH flags, which older
    // systems reject; the altered search looks for the DLL's own imports in its folder first,
    // not in the program's. Under WOW64 the system directory leads to the 32-bit one.
    char path[MAX_PATH];
    if (!SystemFolderPath(path, sizeof path, fileName)) return NULL;
    return LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}
