// Install locations: the fixed paths for each kind of system, the bitness decision, and the
// system's answer as this very build of the code gets it.
#include <gtest/gtest.h>

#include <string>

#include "core/install_paths.h"
#include "test_support.h"

TEST(InstallPaths, EachKindOfSystemHasItsFixedPaths)
{
    const struct {
        bool is64BitSystem;
        const char* programFilesRoot;
    } cases[] = {
        {true, "C:\\Program Files (x86)"},
        {false, "C:\\Program Files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programFilesRoot);
        InstallPaths paths = {};
        FillInstallPaths(&paths, c.is64BitSystem);
        const std::string root = c.programFilesRoot;
        EXPECT_EQ(root, paths.programFilesRoot);
        EXPECT_EQ(root + "\\TARVEQ", paths.installDir);
        EXPECT_EQ(root + "\\TARVEQ\\install_log.txt", paths.logPath);
        EXPECT_STREQ("C:\\Windows\\Temp\\service_log.txt", paths.serviceLogPath);
    }
}

TEST(InstallPaths, OnlyAmd64AndIa64CountAs64Bit)
{
    struct Row { WORD architecture; bool is64Bit; } rows[] = {
        {PROCESSOR_ARCHITECTURE_INTEL, false}, {PROCESSOR_ARCHITECTURE_IA64, true},
        {PROCESSOR_ARCHITECTURE_AMD64, true},  {12 /* ARM64 */, false},
        {5 /* ARM */, false},                  {PROCESSOR_ARCHITECTURE_UNKNOWN, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.is64Bit, IsArchitecture64Bit(row.architecture)) << row.architecture;
}

// The machine's kind comes from the test bench (the template prefix this test runs in), not from
// the system: in the 32-bit build on the 64-bit machine, a process under WOW64, GetSystemInfo
// says x86, and only the native answer says what the machine is.
TEST(InstallPaths, Is64BitSystemSeesTheMachineNotTheProcess)
{
    const std::string machine = EnvironmentValue("UNINSTALL_WINE_ARCH");
    ASSERT_TRUE(machine == "win64" || machine == "win32") << "UNINSTALL_WINE_ARCH=" << machine;
    EXPECT_EQ(machine == "win64", Is64BitSystem())
        << "a " << 8 * sizeof(void*) << "-bit process on a " << machine << " machine";
}
