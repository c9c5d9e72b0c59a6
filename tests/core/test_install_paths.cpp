// Install locations: the fixed paths for each kind of system.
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
