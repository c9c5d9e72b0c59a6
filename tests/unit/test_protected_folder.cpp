// Fresh protected folders, the one facility behind the native helper's folder and the
// self-removal script's: the descriptor each creation hands over, and names that someone else
// took first. Wine keeps no DACL on files, so the descriptor is checked as handed to the
// creation call; that it keeps other users out can only be shown on Windows.
#include <gtest/gtest.h>

#include <string>

#include "core/protected_folder.h"
#include "test_support.h"

namespace {

const char kParent[] = "C:\\tests\\protected parent";

std::string NamePrefix()
{
    return std::string(kParent) + "\\Fresh-";
}

}  // namespace

// Another program takes the chosen name just before the creation (as a folder, or as a file):
// the name is never used, the next one is made, and what was planted stays as it was. Every
// creation hands over the protected SYSTEM-and-Administrators descriptor.
TEST(ProtectedFolder, NameTakenFirstIsNeverReused)
{
    const struct {
        const char* label;
        int plantFolders, plantFiles;
    } cases[] = {
        {"nothing planted", 0, 0},
        {"a folder planted", 1, 0},
        {"a file planted", 0, 1},
        {"both, one after the other", 1, 1},
    };
    for (const auto& c : cases) {
        // A parent of its own for each case: names made within the same tick would meet.
        RemoveTestTree(kParent);
        ASSERT_TRUE(MakeDirectories(kParent));
        gFolderCreationWatch = FolderCreationWatch();
        gFolderCreationWatch.plantFolders = c.plantFolders;
        gFolderCreationWatch.plantFiles = c.plantFiles;
        char folder[MAX_PATH] = "unchanged";

        ASSERT_EQ(kFolderMade, MakeFreshProtectedFolder(kParent, "Fresh", WatchedCreateDirectory, folder,
                                                        sizeof folder)) << c.label;

        const auto& tried = gFolderCreationWatch.paths;
        ASSERT_EQ(size_t(c.plantFolders + c.plantFiles + 1), tried.size()) << c.label;
        EXPECT_EQ(tried.back(), folder) << c.label;
        EXPECT_TRUE(DirectoryExists(folder)) << c.label;
        for (size_t i = 0; i < tried.size(); ++i) {
            EXPECT_EQ(0u, tried[i].find(NamePrefix())) << tried[i];
            EXPECT_EQ("", gFolderCreationWatch.descriptorProblems[i]) << c.label << " " << i;
            for (size_t j = 0; j < i; ++j) EXPECT_NE(tried[j], tried[i]) << c.label;
        }
        for (int i = 0; i < c.plantFolders; ++i) {
            std::string planted;
            EXPECT_TRUE(ReadWholeFile(tried[i] + "\\planted.txt", &planted)) << c.label;
            EXPECT_EQ("planted", planted) << c.label;
        }
        for (int i = c.plantFolders; i < c.plantFolders + c.plantFiles; ++i)
            EXPECT_TRUE(FileExists(tried[i])) << c.label << ": the planted file was replaced";
    }
    RemoveTestTree(kParent);
}

// Sixteen names all taken: the call gives up rather than use one, and reports no folder. Any
// other refusal is final at once, and a name that would not fit is never tried.
TEST(ProtectedFolder, GivesUpWithoutUsingAnyoneElsesFolder)
{
    const struct {
        const char* label;
        std::string parent;
        int plantFolders;
        DWORD refuseWith;
        int result;
        size_t calls;
    } cases[] = {
        {"every name taken", kParent, 16, 0, kFolderNotMade, 16},
        {"creation refused", kParent, 0, ERROR_ACCESS_DENIED, kFolderNotMade, 1},
        {"parent missing", std::string(kParent) + "\\missing", 0, 0, kFolderNotMade, 1},
        {"name too long", "C:\\" + std::string(240, 'n'), 0, 0, kFolderNameTooLong, 0},
    };
    for (const auto& c : cases) {
        RemoveTestTree(kParent);
        ASSERT_TRUE(MakeDirectories(kParent));
        gFolderCreationWatch = FolderCreationWatch();
        gFolderCreationWatch.plantFolders = c.plantFolders;
        gFolderCreationWatch.refuseWith = c.refuseWith;
        char folder[MAX_PATH] = "unchanged";

        EXPECT_EQ(c.result, MakeFreshProtectedFolder(c.parent.c_str(), "Fresh", WatchedCreateDirectory,
                                                     folder, sizeof folder)) << c.label;

        EXPECT_STREQ("", folder) << c.label;
        EXPECT_EQ(c.calls, gFolderCreationWatch.paths.size()) << c.label;
        for (int i = 0; i < c.plantFolders; ++i) {
            std::string planted;
            EXPECT_TRUE(ReadWholeFile(gFolderCreationWatch.paths[i] + "\\planted.txt", &planted));
        }
    }
    RemoveTestTree(kParent);
}
