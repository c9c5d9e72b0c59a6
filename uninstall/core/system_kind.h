// What kind of system this runs on, asked in the two ways the run needs it. They differ:
// the package's places and its uninstall entry follow the bitness of the Windows it was installed
// on (only AMD64 and IA64 have a WOW64 "Program Files (x86)" layout for it), while where the
// Setup API phases run follows whether this process is a WOW64 one that Windows refuses device
// removal to, and whether the system can run the x64 helper instead (AMD64 always; ARM64 only
// where it emulates x64, Windows 11 onwards).
//   IsArchitecture64Bit(architecture)   the bitness decision for a processor architecture
//   Is64BitSystem()                     true on AMD64 and IA64, asked afresh at every call
//   NeedsNativeHelper(isWow64, nativeMachine, amd64UserMode)
//                                       the helper decision, from what the system reports
//   NativeHelperNeededHere()            asks the system and decides
//   SystemKind, AskSystemKind()         both answers, asked once at a run's start and handed to
//                                       every stage that needs one (the places, the helper, the
//                                       uninstall entry), so that no two stages can disagree
#pragma once
#include <windows.h>
#include <stddef.h>

bool IsArchitecture64Bit(WORD processorArchitecture);
bool Is64BitSystem();

bool NeedsNativeHelper(bool isWow64, USHORT nativeMachine, bool amd64UserMode);
bool NativeHelperNeededHere();

struct SystemKind {
    bool is64BitSystem;       // the package's places and uninstall entry
    bool nativeHelperNeeded;  // the Setup API phases in the native helper
};

SystemKind AskSystemKind();
