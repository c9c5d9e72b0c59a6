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
//   FormatHelperCommandLine(commandLine, size, program, is64BitSystem)
//                                       the native helper's command line: the program, quoted, and
//                                       the word of the bitness the uninstaller filled its places
//                                       with; false when it does not fit
//   ReadHelperCommandLine(commandLine, &is64BitSystem)
//                                       that bitness, read back by the helper; false when the word
//                                       is missing, unknown or followed by anything
//   kHelper64BitWord, kHelper32BitWord  the two words
//   ArgumentsAfterProgram(commandLine)  what follows the program (quoted, or one bare word) and
//                                       the one space after it; NULL when nothing does
#pragma once
#include <windows.h>
#include <stddef.h>

bool IsArchitecture64Bit(WORD processorArchitecture);
bool Is64BitSystem();

bool NeedsNativeHelper(bool isWow64, USHORT nativeMachine, bool amd64UserMode);
bool NativeHelperNeededHere();

// The x64 helper must not ask for itself: on ARM64 the system tells it AMD64 while it tells the
// 32-bit uninstaller x86, and the two would fill different places.
constexpr char kHelper64BitWord[] = "/install-paths:64-bit";
constexpr char kHelper32BitWord[] = "/install-paths:32-bit";

bool FormatHelperCommandLine(char* commandLine, size_t size, const char* program, bool is64BitSystem);
bool ReadHelperCommandLine(const char* commandLine, bool* is64BitSystem);
const char* ArgumentsAfterProgram(const char* commandLine);
