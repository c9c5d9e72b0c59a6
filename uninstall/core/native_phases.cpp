// Device-node and driver-package phases, in a native helper under WOW64 and in-process elsewhere.
#include "core/native_phases.h"

#include <sddl.h>
#include <stdio.h>

#include "core/activity_log.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"
#include "res/resource_ids.h"

const char kNativeHelperUnusableRecord[] =
    "Native helper could not be used; removing devices and packages in-process.\n";

static const char kHelperFileName[] = "tarveq_native_helper.exe";
const char kHelperFolderSecurity[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

bool NeedsNativeHelper(bool isWow64, USHORT nativeMachine)
{
    // ARM64 runs x86 code under emulation, not WOW64 on AMD64: there the phases stay in-process.
    return isWow64 && nativeMachine == IMAGE_FILE_MACHINE_AMD64;
}

bool RunningUnderWow64OnAmd64()
{
    typedef BOOL(WINAPI * IsWow64Process2Function)(HANDLE, USHORT*, USHORT*);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    IsWow64Process2Function isWow64Process2 =
        kernel ? (IsWow64Process2Function)(void*)GetProcAddress(kernel, "IsWow64Process2") : NULL;
    if (isWow64Process2) {
        USHORT processMachine = IMAGE_FILE_MACHINE_UNKNOWN, nativeMachine = IMAGE_FILE_MACHINE_UNKNOWN;
        if (!isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine)) return false;
        return NeedsNativeHelper(processMachine != IMAGE_FILE_MACHINE_UNKNOWN, nativeMachine);
    }
    BOOL isWow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &isWow64)) return false;
    SYSTEM_INFO native;
    GetNativeSystemInfo(&native);
    USHORT nativeMachine = native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64
                               ? IMAGE_FILE_MACHINE_AMD64
                               : IMAGE_FILE_MACHINE_UNKNOWN;
    return NeedsNativeHelper(isWow64 != FALSE, nativeMachine);
}

bool CreateHelperFolder(const char* path)
{
    // A protected DACL: nothing inherited from the Temp folder, where every user may create
    // files, so no one but SYSTEM and Administrators can plant or swap the helper before it runs.
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kHelperFolderSecurity, SDDL_REVISION_1, &descriptor, NULL))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    BOOL created = CreateDirectoryA(path, &attributes);
    LocalFree(descriptor);
    return created != FALSE;
}

static bool MakeHelperPaths(char* folder, char* file)
{
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length == 0 || length >= sizeof windows) return false;
    // A name that already exists was not made by this run: never reuse it, take the next one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int folderLength = snprintf(folder, MAX_PATH, "%s\\Temp\\TarveqNative-%lu-%lu-%d", windows,
                                    GetCurrentProcessId(), GetTickCount(), attempt);
        if (folderLength < 0 || folderLength >= MAX_PATH) return false;
        int fileLength = snprintf(file, MAX_PATH, "%s\\%s", folder, kHelperFileName);
        if (fileLength < 0 || fileLength >= MAX_PATH) return false;
        if (CreateHelperFolder(folder)) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

static bool WriteHelperFile(const char* file, const void* image, DWORD imageSize)
{
    HANDLE handle = CreateFileA(file, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(handle, image, imageSize, &written, NULL) && written == imageSize;
    return CloseHandle(handle) && ok;
}

bool RemoveHelperFiles(const char* folder, const char* file)
{
    // The image of a process that has just ended can stay mapped for a moment, and a deletion
    // can succeed while the file is still open: it then goes only with the last handle, and until
    // then the folder is not empty. Both are retried, for at most five seconds.
    bool fileGone = false;
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (!fileGone) fileGone = DeleteFileA(file) || GetLastError() == ERROR_FILE_NOT_FOUND;
        if (fileGone) {
            if (RemoveDirectoryA(folder)) return true;
            DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        }
        Sleep(10);
    }
    return false;
}

int RunNativeHelperImage(const void* image, DWORD imageSize)
{
    char folder[MAX_PATH], file[MAX_PATH];
    if (!image || imageSize == 0 || !MakeHelperPaths(folder, file)) return kNativeHelperNotWritten;
    if (!WriteHelperFile(file, image, imageSize)) {
        RemoveHelperFiles(folder, file);
        return kNativeHelperNotWritten;
    }
    char commandLine[MAX_PATH + 2];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", file);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(file, commandLine, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL,
                        &startup, &process)) {
        RemoveHelperFiles(folder, file);
        return kNativeHelperNotStarted;
    }
    // The worker waits here, so the install log still has one writer at a time.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    RemoveHelperFiles(folder, file);
    return kNativeHelperRan;
}

void RunDeviceAndPackagePhasesWith(bool useNativeHelper, const void* image, DWORD imageSize)
{
    if (useNativeHelper) {
        if (RunNativeHelperImage(image, imageSize) == kNativeHelperRan) return;
        LogMessage("%s", kNativeHelperUnusableRecord);
    }
    RemoveAdapterDevices();
    RemoveDriverPackages();
}

void RunDeviceAndPackagePhases()
{
    if (!RunningUnderWow64OnAmd64()) {
        RunDeviceAndPackagePhasesWith(false, NULL, 0);
        return;
    }
    const void* image = NULL;
    DWORD imageSize = 0;
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(IDR_NATIVE_HELPER), (LPCSTR)RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
    if (loaded) {
        image = LockResource(loaded);
        imageSize = SizeofResource(NULL, resource);
    }
    RunDeviceAndPackagePhasesWith(true, image, imageSize);
}
