#include <gtest/gtest.h>

#include "core/install_paths.h"

TEST(InstallPaths, SixtyFourBitSystemUsesProgramFilesX86)
{
    InstallPaths paths = {};
    FillInstallPaths(&paths, true);
    EXPECT_STREQ("C:\\Program Files (x86)", paths.programFilesRoot);
    EXPECT_STREQ("C:\\Program Files (x86)\\TARVEQ", paths.installDir);
    EXPECT_STREQ("C:\\Program Files (x86)\\TARVEQ\\install_log.txt", paths.logPath);
    EXPECT_STREQ("C:\\Windows\\Temp\\service_log.txt", paths.serviceLogPath);
}

TEST(InstallPaths, ThirtyTwoBitSystemUsesProgramFiles)
{
    InstallPaths paths = {};
    FillInstallPaths(&paths, false);
    EXPECT_STREQ("C:\\Program Files", paths.programFilesRoot);
    EXPECT_STREQ("C:\\Program Files\\TARVEQ", paths.installDir);
    EXPECT_STREQ("C:\\Program Files\\TARVEQ\\install_log.txt", paths.logPath);
    EXPECT_STREQ("C:\\Windows\\Temp\\service_log.txt", paths.serviceLogPath);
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

TEST(InstallPaths, WinePrefixIsA64BitSystem)
{
    // The test prefixes are 64-bit Wine prefixes, whose native processor is AMD64.
    EXPECT_TRUE(Is64BitSystem());
}
