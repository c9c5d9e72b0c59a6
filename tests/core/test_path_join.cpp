// Path joins: a path that fits to the last byte, one that does not (refused, never cut), the
// edge cases of the arguments, and the system directory's paths.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "core/path_join.h"
#include "machine_policy.h"

namespace {

const char kUntouched[] = "untouched";

}  // namespace

MACHINE_POLICY("PathJoin", "prefix:shared");
TEST(PathJoin, JoinsWhatFitsAndRefusesTheRestWithAnEmptyOut)
{
    const std::string longFolder = "C:\\" + std::string(246, 'f');  // 249 characters
    const struct {
        const char* label;
        const char* folder;
        const char* name;
        size_t outSize;
        bool folderIsOut;  // the folder is handed over in the output buffer itself
        bool joined;
        std::string out;
    } cases[] = {
        {"room to spare", "C:\\dir", "name.txt", 64, false, true, "C:\\dir\\name.txt"},
        {"exactly outSize - 1 characters", "C:\\dir", "name.txt", 16, false, true, "C:\\dir\\name.txt"},
        {"one character too many", "C:\\dir", "name.txt", 15, false, false, ""},
        {"MAX_PATH to the last byte", longFolder.c_str(), "123456789", MAX_PATH, false, true,
         longFolder + "\\123456789"},
        {"MAX_PATH and one more", longFolder.c_str(), "1234567890", MAX_PATH, false, false, ""},
        {"empty folder", "", "name", 64, false, true, "\\name"},
        {"empty name", "C:\\dir", "", 64, false, true, "C:\\dir\\"},
        {"folder is the out buffer", "C:\\dir", "name.txt", 64, true, true, "C:\\dir\\name.txt"},
        {"folder is the out buffer, too long", "C:\\dir", "name.txt", 15, true, false, ""},
        {"null folder", nullptr, "name", 64, false, false, ""},
        {"null name", "C:\\dir", nullptr, 64, false, false, ""},
        {"no room at all", "C:\\dir", "name.txt", 0, false, false, kUntouched},
    };
    for (const auto& c : cases) {
        // The buffer is larger than outSize, so that a write past outSize shows.
        char buffer[MAX_PATH + 16];
        memset(buffer, 'x', sizeof buffer);
        strcpy(buffer, c.folderIsOut ? c.folder : kUntouched);
        const char* folder = c.folderIsOut ? buffer : c.folder;

        EXPECT_EQ(c.joined, JoinPath(buffer, c.outSize, folder, c.name)) << c.label;

        EXPECT_EQ(c.out, buffer) << c.label;
        for (size_t i = std::max(c.outSize, strlen(buffer) + 1); i < sizeof buffer; ++i)
            ASSERT_EQ('x', buffer[i]) << c.label << ": written past outSize at " << i;
    }
    EXPECT_FALSE(JoinPath(nullptr, 64, "C:\\dir", "name"));
}

// They read the system directory, and change nothing.
MACHINE_POLICY("SystemFolderPath", "prefix:shared");
MACHINE_POLICY("SystemFolder", "prefix:shared");

// The system directory is the Windows folder's system32 for a 32-bit process under WOW64 too
// (the file system redirects it there, so the name must stay system32).
TEST(SystemFolderPath, NamesTheFileInTheSystemDirectory)
{
    char root[MAX_PATH] = "";
    ASSERT_NE(0u, GetEnvironmentVariableA("SystemRoot", root, sizeof root));
    const std::string expected = std::string(root) + "\\system32\\cmd.exe";

    char path[MAX_PATH];
    ASSERT_TRUE(SystemFolderPath(path, sizeof path, "cmd.exe"));
    EXPECT_STRCASEEQ(expected.c_str(), path);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path)) << path;

    EXPECT_TRUE(SystemFolderPath(path, expected.size() + 1, "cmd.exe"));
    EXPECT_FALSE(SystemFolderPath(path, expected.size(), "cmd.exe"));
    EXPECT_STREQ("", path);
}

// The system directory itself, bounds checked as every join is: a buffer one byte short gets
// nothing (never a cut path, which could name some other folder) and says why.
TEST(SystemFolder, NamesTheSystemDirectoryOrNothing)
{
    char root[MAX_PATH] = "";
    ASSERT_NE(0u, GetEnvironmentVariableA("SystemRoot", root, sizeof root));
    const std::string expected = std::string(root) + "\\system32";

    char folder[MAX_PATH];
    ASSERT_TRUE(SystemFolder(folder, sizeof folder));
    EXPECT_STRCASEEQ(expected.c_str(), folder);
    EXPECT_TRUE(SystemFolder(folder, expected.size() + 1));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SystemFolder(folder, expected.size()));
    EXPECT_STREQ("", folder);
    EXPECT_EQ((DWORD)ERROR_FILENAME_EXCED_RANGE, GetLastError());
    EXPECT_FALSE(SystemFolder(NULL, sizeof folder));
}
