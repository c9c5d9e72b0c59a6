// Install locations: the fixed paths for each kind of system, joined from the fixed names (each
// held to its published text in test_published_texts.cpp).
#include <gtest/gtest.h>

#include <string>

#include "core/install_paths.h"
#include "machine_policy.h"

MACHINE_POLICY("InstallPaths", "prefix:shared");

TEST(InstallPaths, EachKindOfSystemHasItsFixedPaths)
{
    const struct {
        bool is64BitSystem;
        const char* programFilesRoot;
    } cases[] = {
        {true, kProgramsFolder64BitSystem},
        {false, kProgramsFolder32BitSystem},
    };
    const std::string installDirName = std::string("\\") + kInstallDirName;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programFilesRoot);
        InstallPaths paths = {};
        FillInstallPaths(&paths, c.is64BitSystem);
        const std::string root = c.programFilesRoot;
        EXPECT_EQ(root, paths.programFilesRoot);
        EXPECT_EQ(root + installDirName, paths.installDir);
        EXPECT_EQ(root + installDirName + "\\" + kInstallLogFileName, paths.logPath);
        EXPECT_EQ(std::string(kServiceLogFolder) + "\\" + kServiceLogFileName, paths.serviceLogPath);
    }
}
