// Device-node and driver-package phases, in a native helper under WOW64 and in-process elsewhere.
#include "core/native_helper.h"

#include <stdio.h>

#include "core/activity_log.h"
#include "core/hidden_process.h"
#include "core/path_join.h"
#include "core/protected_folder.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"
#include "res/resource_ids.h"

const char kNativeHelperFileName[] = "tarveq_native_helper.exe";
const char kNativeHelperFolderPrefix[] = "TarveqNative";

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

static bool MakeHelperPaths(char* folder, char* file)
{
    char temp[MAX_PATH];
    if (!WindowsTempFolder(temp, sizeof temp)) return false;
    if (MakeFreshProtectedFolder(temp, kNativeHelperFolderPrefix, CreateDirectoryA, folder, MAX_PATH) != kFolderMade)
        return false;
    if (!JoinPath(file, MAX_PATH, folder, kNativeHelperFileName)) {
        RemoveDirectoryA(folder);
        return false;
    }
    return true;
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
    HANDLE process = StartHiddenProcess(file, commandLine, false, CREATE_NO_WINDOW, NULL);
    if (!process) {
        RemoveHelperFiles(folder, file);
        return kNativeHelperNotStarted;
    }
    // The worker waits here, so the install log still has one writer at a time. Only an exit
    // code of 0 says the helper did its work: a crash ends it with the exception's code, a kill
    // with whatever the killer chose, a failed load with the loader's status.
    DWORD exitCode = 0;
    int waited = WaitForProcessWithin(process, gWaitBounds.nativeHelperMs, &exitCode);
    CloseHandle(process);
    RemoveHelperFiles(folder, file);
    if (waited != kProcessEnded) return kNativeHelperStopped;
    return exitCode == 0 ? kNativeHelperRan : kNativeHelperFailed;
}

void RunDeviceAndPackagePhasesWith(bool useNativeHelper, const void* image, DWORD imageSize)
{
    if (useNativeHelper) {
        // Whatever the helper did before it failed or was stopped is safe to do again.
        int result = RunNativeHelperImage(image, imageSize);
        if (result == kNativeHelperRan) return;
        if (result == kNativeHelperStopped) LogMessage("%s", kNativeHelperStoppedRecord);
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
