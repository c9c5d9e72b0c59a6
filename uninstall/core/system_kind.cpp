// What kind of system this runs on: its bitness, and whether this process needs the native
// helper for the Setup API phases.
#include "core/system_kind.h"

#include "core/system_dlls.h"

#include <stdio.h>
#include <string.h>

bool IsArchitecture64Bit(WORD processorArchitecture)
{
    return processorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           processorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

bool Is64BitSystem()
{
    // The native information, not GetSystemInfo: a 32-bit process under WOW64 must still see
    // the machine's own processor.
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    return IsArchitecture64Bit(info.wProcessorArchitecture);
}

bool NeedsNativeHelper(bool isWow64, USHORT nativeMachine, bool amd64UserMode)
{
    // x86 code on ARM64 runs under WOW64 too, and is refused device removal as on AMD64. The
    // x64 helper can take over there only where the system runs x64 programs; Windows 10 on
    // ARM64 does not, and IA64 never did: there the phases stay in-process.
    if (!isWow64) return false;
    return nativeMachine == IMAGE_FILE_MACHINE_AMD64 ||
           (nativeMachine == IMAGE_FILE_MACHINE_ARM64 && amd64UserMode);
}

static USHORT MachineOfArchitecture(WORD processorArchitecture)
{
    switch (processorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return IMAGE_FILE_MACHINE_AMD64;
    case PROCESSOR_ARCHITECTURE_ARM64: return IMAGE_FILE_MACHINE_ARM64;
    case PROCESSOR_ARCHITECTURE_IA64: return IMAGE_FILE_MACHINE_IA64;
    case PROCESSOR_ARCHITECTURE_INTEL: return IMAGE_FILE_MACHINE_I386;
    }
    return IMAGE_FILE_MACHINE_UNKNOWN;
}

// Windows 11's answer to "does x64 user-mode code run here"; older systems have no such call.
static bool SystemRunsAmd64UserMode()
{
    typedef HRESULT(WINAPI * GetMachineTypeAttributesFunction)(USHORT machine, int* attributes);
    const int kUserEnabled = 0x1;  // MACHINE_ATTRIBUTES' UserEnabled
    GetMachineTypeAttributesFunction getAttributes =
        OptionalKernelExport<GetMachineTypeAttributesFunction>("GetMachineTypeAttributes");
    int attributes = 0;
    return getAttributes && SUCCEEDED(getAttributes(IMAGE_FILE_MACHINE_AMD64, &attributes)) &&
           (attributes & kUserEnabled);
}

bool NativeHelperNeededHere()
{
    typedef BOOL(WINAPI * IsWow64Process2Function)(HANDLE, USHORT*, USHORT*);
    IsWow64Process2Function isWow64Process2 = OptionalKernelExport<IsWow64Process2Function>("IsWow64Process2");
    bool isWow64 = false;
    USHORT nativeMachine = IMAGE_FILE_MACHINE_UNKNOWN;
    if (isWow64Process2) {
        USHORT processMachine = IMAGE_FILE_MACHINE_UNKNOWN;
        if (!isWow64Process2(GetCurrentProcess(), &processMachine, &nativeMachine)) return false;
        isWow64 = processMachine != IMAGE_FILE_MACHINE_UNKNOWN;
    } else {
        BOOL wow64 = FALSE;
        if (!IsWow64Process(GetCurrentProcess(), &wow64)) return false;
        SYSTEM_INFO native;
        GetNativeSystemInfo(&native);
        isWow64 = wow64 != FALSE;
        nativeMachine = MachineOfArchitecture(native.wProcessorArchitecture);
    }
    return NeedsNativeHelper(isWow64, nativeMachine, SystemRunsAmd64UserMode());
}

SystemKind AskSystemKind()
{
    SystemKind kind;
    kind.is64BitSystem = Is64BitSystem();
    kind.nativeHelperNeeded = NativeHelperNeededHere();
    return kind;
}
