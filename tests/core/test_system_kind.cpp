// What kind of system this is, asked the two ways the run needs it: the bitness that decides the
// package's places, and whether this process needs the native helper. Each decision is fed every
// kind of machine; the system's own answers are checked against the test bench, which knows
// what it runs. (The helper's command line, which carries the bitness on, is the native helper's:
// tests/driver/test_native_helper.cpp.)
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/system_kind.h"
#include "machine_policy.h"
#include "test_support.h"

// Decisions fed their inputs, and reads of the machine's kind.
MACHINE_POLICY("SystemKind", "prefix:shared");

TEST(SystemKind, OnlyAmd64AndIa64CountAs64Bit)
{
    struct Row { WORD architecture; bool is64Bit; } rows[] = {
        {PROCESSOR_ARCHITECTURE_INTEL, false}, {PROCESSOR_ARCHITECTURE_IA64, true},
        {PROCESSOR_ARCHITECTURE_AMD64, true},  {PROCESSOR_ARCHITECTURE_ARM64, false},
        {5 /* ARM */, false},                  {PROCESSOR_ARCHITECTURE_UNKNOWN, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.is64Bit, IsArchitecture64Bit(row.architecture)) << row.architecture;
}

// The helper wherever this 32-bit process runs under WOW64 (and so is refused device removal)
// and the system runs x64 code: always on AMD64, on ARM64 only where the system says x64
// user-mode code runs (Windows 11; Windows 10 on ARM64 has no x64 emulation).
TEST(SystemKind, HelperWhereWow64MeetsASystemThatRunsX64)
{
    const struct {
        const char* machine;
        bool isWow64;
        USHORT nativeMachine;
        bool amd64UserMode;
        bool needsHelper;
    } rows[] = {
        {"x86 on AMD64", true, IMAGE_FILE_MACHINE_AMD64, true, true},
        {"x86 on AMD64 before Windows 11", true, IMAGE_FILE_MACHINE_AMD64, false, true},
        {"x86 on ARM64, Windows 11", true, IMAGE_FILE_MACHINE_ARM64, true, true},
        {"x86 on ARM64, Windows 10", true, IMAGE_FILE_MACHINE_ARM64, false, false},
        {"x86 on IA64", true, IMAGE_FILE_MACHINE_IA64, false, false},
        {"x86 on an unknown machine", true, IMAGE_FILE_MACHINE_UNKNOWN, true, false},
        {"the x86_64 build on AMD64", false, IMAGE_FILE_MACHINE_AMD64, true, false},
        {"32-bit Windows", false, IMAGE_FILE_MACHINE_I386, false, false},
        {"not WOW64 on ARM64", false, IMAGE_FILE_MACHINE_ARM64, true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.needsHelper, NeedsNativeHelper(row.isWow64, row.nativeMachine, row.amd64UserMode))
            << row.machine;
}

// The machine's kind comes from the test bench (the template prefix this test runs in), not from
// the system: in the 32-bit build on the 64-bit machine, a process under WOW64, GetSystemInfo
// says x86, and only the native answer says what the machine is.
TEST(SystemKind, Is64BitSystemSeesTheMachineNotTheProcess)
{
    const std::string machine = EnvironmentValue("UNINSTALL_WINE_ARCH");
    ASSERT_TRUE(machine == "win64" || machine == "win32") << "UNINSTALL_WINE_ARCH=" << machine;
    EXPECT_EQ(machine == "win64", Is64BitSystem())
        << "a " << 8 * sizeof(void*) << "-bit process on a " << machine << " machine";
}

// What the system says of this process, against what the test bench knows: the 32-bit build on
// the 64-bit machine runs under WOW64 on AMD64, the x86_64 build never does, and on the 32-bit
// machine nothing does.
TEST(SystemKind, HelperNeededOnlyByThe32BitBuildOnThe64BitMachine)
{
    const std::string machine = EnvironmentValue("UNINSTALL_WINE_ARCH");
    ASSERT_TRUE(machine == "win64" || machine == "win32") << "UNINSTALL_WINE_ARCH=" << machine;
    const bool build32 = sizeof(void*) == 4;
    EXPECT_EQ(build32 && machine == "win64", NativeHelperNeededHere())
        << "a " << (build32 ? "32" : "64") << "-bit process on a " << machine << " machine";
}
