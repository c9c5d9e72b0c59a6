// System DLLs: this elevated program loads nothing from its own folder or the current directory,
// where a same-user program may have dropped a DLL of the same name (a Downloads folder). Its
// import tables name only KnownDLLs, which the system maps from the system directory whatever
// the search order says; every other DLL is loaded here, by its full path.
//   LimitDllSearchToSystem()   at start: later loads by name search the system directory only,
//                              where the system has SetDefaultDllDirectories (Windows 7 without
//                              its update does not: loads by full path still hold there)
//   LoadSystemDll(name)        loads name from the system directory; NULL when it cannot
#pragma once
#include <windows.h>

void LimitDllSearchToSystem();
HMODULE LoadSystemDll(const char* fileName);
