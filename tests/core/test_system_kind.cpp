// What kind of system this is, asked the two ways the run needs it: the bitness that decides the
// package's places, and whether this process needs the native helper. Each decision is fed every
// kind of machine; the system's own answers are checked against the test bench, which knows
// what it runs. The helper's command line, which carries the uninstaller's bitness to it, is read
// back for every kind of machine.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/install_paths.h"
#include "core/native_helper.h"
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

namespace {

const std::string kHelperFile = std::string("C:\\Windows\\Temp\\") + kNativeHelperFolderPrefix +
                                "-0123456789abcdef\\" + kNativeHelperFileName;

void ExpectSamePlaces(const InstallPaths& expected, const InstallPaths& actual)
{
    EXPECT_STREQ(expected.logPath, actual.logPath);
    EXPECT_STREQ(expected.programFilesRoot, actual.programFilesRoot);
    EXPECT_STREQ(expected.installDir, actual.installDir);
    EXPECT_STREQ(expected.serviceLogPath, actual.serviceLogPath);
}

}  // namespace

// The helper's places come from the command line the uninstaller starts it with, never from its
// own question: on ARM64 the system tells the x64 helper AMD64 and the 32-bit uninstaller x86.
// On every kind of machine, what the helper fills from that command line is the uninstaller's own.
TEST(SystemKind, HelperFillsTheUninstallersPlacesOnEveryMachine)
{
    const struct {
        const char* machine;
        WORD seenByUninstaller;  // what GetNativeSystemInfo tells the 32-bit uninstaller
    } rows[] = {
        {"32-bit Windows on x86", PROCESSOR_ARCHITECTURE_INTEL},
        {"64-bit Windows on AMD64", PROCESSOR_ARCHITECTURE_AMD64},
        {"64-bit Windows on IA64", PROCESSOR_ARCHITECTURE_IA64},
        {"Windows 11 on ARM64, x64 emulated (the helper is told AMD64)", PROCESSOR_ARCHITECTURE_INTEL},
        {"Windows 10 on ARM64, no x64 emulation", PROCESSOR_ARCHITECTURE_INTEL},
        {"ARM64 telling the uninstaller ARM64", PROCESSOR_ARCHITECTURE_ARM64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.machine);
        const bool uninstaller64Bit = IsArchitecture64Bit(row.seenByUninstaller);
        InstallPaths uninstaller = {};
        FillInstallPaths(&uninstaller, uninstaller64Bit);
        char commandLine[MAX_PATH + 32];
        ASSERT_TRUE(
            FormatHelperCommandLine(commandLine, sizeof commandLine, kHelperFile.c_str(), uninstaller64Bit));

        bool helper64Bit = !uninstaller64Bit;  // a read that sets nothing shows as a mismatch
        ASSERT_TRUE(ReadHelperCommandLine(commandLine, &helper64Bit)) << commandLine;
        InstallPaths helper = {};
        FillInstallPaths(&helper, helper64Bit);
        ExpectSamePlaces(uninstaller, helper);
    }
}

// What the helper reads: the program, quoted or bare, one space, one of the two words, nothing
// else. Anything other is refused and sets nothing.
TEST(SystemKind, HelperReadsOnlyOneOfTheTwoWords)
{
    const std::string program = std::string("\"") + kHelperFile + "\"";
    const struct {
        std::string commandLine;
        bool read;
        bool is64BitSystem;
    } rows[] = {
        {program + " " + kHelper64BitWord, true, true},
        {program + " " + kHelper32BitWord, true, false},
        {std::string(kNativeHelperFileName) + " " + kHelper32BitWord, true, false},
        {"", false, false},
        {program, false, false},
        {program + " ", false, false},
        {program + kHelper64BitWord, false, false},
        {program + "  " + kHelper64BitWord, false, false},
        {program + "\t" + kHelper64BitWord, false, false},
        {program + " " + kHelper64BitWord + " ", false, false},
        {program + " " + kHelper64BitWord + " " + kHelper32BitWord, false, false},
        {program + " /INSTALL-PATHS:64-BIT", false, false},
        // Compared byte for byte: a word comparison would take this for the 64-bit word.
        {program + " /install-paths:64bit", false, false},
        {program + " /install-paths:16-bit", false, false},
        {std::string("\"") + kHelperFile + " " + kHelper64BitWord, false, false},  // unclosed quote
        {kHelper64BitWord, false, false},  // the word as the program
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("command line: [" + row.commandLine + "]");
        for (bool before : {false, true}) {
            bool is64BitSystem = before;
            EXPECT_EQ(row.read, ReadHelperCommandLine(row.commandLine.c_str(), &is64BitSystem));
            EXPECT_EQ(row.read ? row.is64BitSystem : before, is64BitSystem);
        }
    }
    bool untouched = true;
    EXPECT_FALSE(ReadHelperCommandLine(NULL, &untouched));
    EXPECT_TRUE(untouched);
}

// A program the helper could not read back is never formatted: one with a quote in it, and one
// that does not fit with its word (the command line is then empty).
TEST(SystemKind, HelperCommandLineThatCannotBeReadBackIsRefused)
{
    char commandLine[MAX_PATH + 32];
    EXPECT_FALSE(FormatHelperCommandLine(commandLine, sizeof commandLine, "C:\\a\"b\\helper.exe", true));
    const std::string longest(sizeof commandLine - strlen(kHelper64BitWord) - 4, 'x');
    EXPECT_TRUE(FormatHelperCommandLine(commandLine, sizeof commandLine, longest.c_str(), true));
    const std::string tooLong = longest + "x";
    EXPECT_FALSE(FormatHelperCommandLine(commandLine, sizeof commandLine, tooLong.c_str(), true));
    EXPECT_STREQ("", commandLine);
}
