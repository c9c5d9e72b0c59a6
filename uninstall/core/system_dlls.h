// System DLLs: this elevated program loads nothing from its own folder or the current directory,
// where a same-user program may have dropped a DLL of the same name (a Downloads folder). Its
// import tables name only KnownDLLs, which the system maps from the system directory whatever
// the search order says; every other DLL is loaded here, by its full path.
//   LimitDllSearchToSystem()   at start: later loads by name search the system directory only,
//                              where the system has SetDefaultDllDirectories (Windows 7 without
//                              its update does not: loads by full path still hold there)
//   LoadSystemDll(name)        loads name from the system directory; NULL when it cannot
//   OptionalExport<Function>(module, name)
//                              the export of a system DLL that older Windows lacks, typed, taken
//                              by name (an import of it would keep the program from loading
//                              there); NULL where the module or the export is not there
//   OptionalKernelExport<Function>(name)
//                              the same from kernel32, which every process has loaded
#pragma once
#include <windows.h>

void LimitDllSearchToSystem();
HMODULE LoadSystemDll(const char* fileName);

template <typename Function>
Function OptionalExport(HMODULE module, const char* name)
{
    return module ? (Function)(void*)GetProcAddress(module, name) : NULL;
}

template <typename Function>
Function OptionalKernelExport(const char* name)
{
    return OptionalExport<Function>(GetModuleHandleA("kernel32.dll"), name);
}
