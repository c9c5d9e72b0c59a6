// File clean-up against real directory trees in the test prefix, checked afterwards by listing
// what is left and reading the install log back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/install_paths.h"
#include "install_tree.h"
#include "install_log.h"
#include "test_support.h"

namespace {

using Strings = std::vector<std::string>;

std::string DirRecord(const std::string& path, int error = ERROR_DIR_NOT_EMPTY)
{
    return Formatted(kDirectoryRemovalRecord, path.c_str(), error);
}

Strings Messages(const std::string& log)
{
    return LogRecordTexts(log);
}

std::string FreshRoot(const char* name)
{
    std::string root = std::string("C:\\tests\\cleanup\\") + name;
    RemoveTestTree(root);
    return root;
}

// Depth-first, post-order: every record of a directory's subtree comes in one block right
// before the directory's own record.
void ExpectPostOrder(const Strings& records)
{
    // Each record is "<head><path><afterPath><error>\n".
    const std::string format = kDirectoryRemovalRecord;
    const size_t pathAt = format.find("%s");
    const std::string head = format.substr(0, pathAt);
    const std::string afterPath = format.substr(pathAt + 2, format.find("%d") - pathAt - 2);
    Strings paths;
    for (const std::string& record : records) {
        size_t end = record.rfind(afterPath);
        ASSERT_EQ(0u, record.find(head)) << record;
        ASSERT_NE(std::string::npos, end) << record;
        paths.push_back(record.substr(head.size(), end - head.size()));
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string prefix = paths[i] + "\\";
        size_t descendants = 0;
        for (const std::string& other : paths)
            if (other.compare(0, prefix.size(), prefix) == 0) ++descendants;
        ASSERT_GE(i, descendants) << paths[i];
        for (size_t j = i - descendants; j < i; ++j)
            EXPECT_EQ(0, paths[j].compare(0, prefix.size(), prefix))
                << paths[j] << " interrupts the subtree of " << paths[i];
    }
}

}  // namespace

TEST(FileCleanup, SparesLogAndDotEntriesAndReportsEveryDirectoryKeptUpToTheRoot)
{
    std::string log = LogPathForTest("cleanup_tree");
    std::string root = FreshRoot("tree\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {
        "app.exe", "readme.txt", "x.log", "UPPER.LOG", "trace.log.bak", ".config",
        ".cache\\blob.bin", ".cache\\inner\\more.bin",
        "old.log\\inner.txt", "old.log\\nested\\y.txt",
        "bin\\tool.dll", "bin\\deep\\x.log", "bin\\deep\\gone.txt", "bin\\deep\\empty\\",
        "drivers\\a.sys", "drivers\\sub\\b.inf", "drivers\\sub\\c.cat",
        "lang\\en\\x.log", "lang\\de\\x.log", "lang\\fr\\strings.ini",
    }));

    DeleteDirectoryTree(root.c_str());

    EXPECT_EQ((Strings{".cache\\", ".cache\\blob.bin", ".cache\\inner\\", ".cache\\inner\\more.bin",
                       ".config", "bin\\", "bin\\deep\\", "bin\\deep\\x.log", "lang\\", "lang\\de\\",
                       "lang\\de\\x.log", "lang\\en\\", "lang\\en\\x.log", "old.log\\",
                       "old.log\\inner.txt", "old.log\\nested\\", "old.log\\nested\\y.txt", "x.log"}),
              ListInstallTree(root));

    Strings records = Messages(log);
    Strings expected = {DirRecord(root + "\\bin\\deep"), DirRecord(root + "\\bin"),
                        DirRecord(root + "\\lang\\en"), DirRecord(root + "\\lang\\de"),
                        DirRecord(root + "\\lang"), DirRecord(root)};
    Strings sortedRecords = records, sortedExpected = expected;
    std::sort(sortedRecords.begin(), sortedRecords.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedExpected, sortedRecords);
    ExpectPostOrder(records);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(DirRecord(root), records.back());
}

TEST(FileCleanup, InstallLogIsDeletedAndTheNextRecordCreatesItAgain)
{
    std::string root = FreshRoot("own_log\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {"x.log", "a.txt"}));
    std::string log = root + "\\install_log.txt";
    ASSERT_TRUE(WriteWholeFile(log, "EARLIER RECORDS\r\n"));
    snprintf(gInstallPaths.logPath, sizeof gInstallPaths.logPath, "%s", log.c_str());

    DeleteDirectoryTree(root.c_str());

    EXPECT_EQ((Strings{"install_log.txt", "x.log"}), ListInstallTree(root));
    EXPECT_EQ((Strings{DirRecord(root)}), Messages(log));
}

TEST(FileCleanup, ReadOnlyAndHeldOpenFilesSurviveSilently)
{
    std::string log = LogPathForTest("cleanup_locked");
    std::string root = FreshRoot("locked\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {"ro\\locked.dat", "ro\\other.txt", "held\\open.dat", "free.txt"}));
    ASSERT_TRUE(SetFileAttributesA((root + "\\ro\\locked.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE held = CreateFileA((root + "\\held\\open.dat").c_str(), GENERIC_READ, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    DeleteDirectoryTree(root.c_str());
    CloseHandle(held);

    EXPECT_EQ((Strings{"held\\", "held\\open.dat", "ro\\", "ro\\locked.dat"}), ListInstallTree(root));
    // Attributes are never changed to force a deletion.
    EXPECT_TRUE(GetFileAttributesA((root + "\\ro\\locked.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
    Strings records = Messages(log);
    std::sort(records.begin(), records.end());
    EXPECT_EQ((Strings{DirRecord(root), DirRecord(root + "\\held"), DirRecord(root + "\\ro")}), records);
}

TEST(FileCleanup, FullyDeletableTreeGoesWithoutAnyRecord)
{
    std::string log = LogPathForTest("cleanup_all");
    std::string root = FreshRoot("all\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, kTypicalInstallEntries));
    RemoveTestTree(root + "\\logs");
    DeleteFileA((root + "\\Pellorin.log").c_str());

    DeleteDirectoryTree(root.c_str());

    EXPECT_FALSE(DirectoryExists(root));
    EXPECT_FALSE(FileExists(log));
}

TEST(FileCleanup, MissingDirectoryGivesOnlyNoFilesFound)
{
    std::string log = LogPathForTest("cleanup_missing");
    std::string root = FreshRoot("missing\\TARVEQ");

    DeleteDirectoryTree(root.c_str());

    EXPECT_EQ((Strings{kNoFilesFoundRecord}), Messages(log));
    EXPECT_FALSE(DirectoryExists(root));
}

// An entry whose path does not fit 260 bytes is left alone and named in full; it is never
// shortened (a shortened path names some other entry).
TEST(FileCleanup, OverLongEntriesAreLeftAloneWithARecord)
{
    std::string log = LogPathForTest("cleanup_long");
    std::string root = FreshRoot("long");
    std::string dir = root + "\\" + std::string(240 - root.size() - 1, 'd');
    ASSERT_EQ(240u, dir.size());
    std::string longFile = dir + "\\this_name_is_too_long.txt";  // 266 bytes
    std::string deepDir = dir + "\\subdirectory_77";              // 256: fits, its pattern does not
    ASSERT_TRUE(MakeInstallTree(dir, {"a.txt", "sub\\"}));
    std::wstring wideLongFile = L"\\\\?\\" + std::wstring(longFile.begin(), longFile.end());
    std::wstring wideDeepDir = L"\\\\?\\" + std::wstring(deepDir.begin(), deepDir.end());
    ASSERT_TRUE(CreateDirectoryW(wideDeepDir.c_str(), NULL));
    for (const std::wstring& file : {wideLongFile, wideDeepDir + L"\\inside.txt"}) {
        HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, created);
        CloseHandle(created);
    }

    DeleteDirectoryTree(root.c_str());

    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "\\a.txt").c_str()));
    EXPECT_FALSE(DirectoryExists(dir + "\\sub"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(wideLongFile.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((wideDeepDir + L"\\inside.txt").c_str()));
    Strings records = Messages(log);
    ASSERT_EQ(4u, records.size());
    Strings tooLong(records.begin(), records.begin() + 2);
    std::sort(tooLong.begin(), tooLong.end());
    Strings expectedTooLong = {Formatted(kTreeTooLongRecord, deepDir.c_str()),
                               Formatted(kEntryTooLongRecord, dir.c_str(), "this_name_is_too_long.txt")};
    std::sort(expectedTooLong.begin(), expectedTooLong.end());
    EXPECT_EQ(expectedTooLong, tooLong);
    EXPECT_EQ(DirRecord(dir), records[2]);
    EXPECT_EQ(DirRecord(root), records[3]);
}

TEST(HasLogExtension, EndsInLowerCaseDotLog)
{
    const std::map<std::string, bool> cases = {
        {"x.log", true},        {".log", true},          {"C:\\a\\old.log", true},
        {"log", false},         {"x.LOG", false},        {"x.Log", false},
        {"x.log.bak", false},   {"x.logx", false},       {"", false},
        {"C:\\a.log\\x", false}, {"install_log.txt", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.second, HasLogExtension(entry.first.c_str())) << entry.first;
    EXPECT_FALSE(HasLogExtension(nullptr));
}

TEST(CheckAndDeleteFile, EachOutcomeGivesItsOneRecordAndResult)
{
    std::string dir = FreshRoot("check");
    ASSERT_TRUE(MakeInstallTree(dir, {"present.txt", "readonly.txt", "folder\\"}));
    ASSERT_TRUE(SetFileAttributesA((dir + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    // A name the file system refuses: GetFileAttributesA fails with neither 2 nor 3.
    std::string badName = dir + "\\bad\x01name.txt";
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(badName.c_str()));
    DWORD badError = GetLastError();
    ASSERT_NE((DWORD)ERROR_FILE_NOT_FOUND, badError);
    ASSERT_NE((DWORD)ERROR_PATH_NOT_FOUND, badError);

    struct Case {
        const char* label;
        const char* path;
        std::string record;
        int result;
        bool existsAfter;
    };
    std::string present = dir + "\\present.txt", readonly = dir + "\\readonly.txt";
    std::string missing = dir + "\\missing.txt", missingParent = dir + "\\nowhere\\missing.txt";
    std::string folder = dir + "\\folder";
    const Case cases[] = {
        {"null", nullptr, kInvalidPathRecord, 0, false},
        {"empty", "", kInvalidPathRecord, 0, false},
        {"missing", missing.c_str(), Formatted(kFileAbsentRecord, missing.c_str()), 1, false},
        {"missing parent", missingParent.c_str(), Formatted(kFileAbsentRecord, missingParent.c_str()), 1,
         false},
        {"bad name", badName.c_str(), Formatted(kAttributesFailedRecord, badName.c_str(), (unsigned)badError),
         0, false},
        {"directory", folder.c_str(), Formatted(kPathIsDirectoryRecord, folder.c_str()), 0, true},
        {"deleted", present.c_str(), Formatted(kFileDeletedRecord, present.c_str()), 1, false},
        {"read-only", readonly.c_str(),
         Formatted(kFileNotDeletedRecord, readonly.c_str(), (unsigned)ERROR_ACCESS_DENIED), 0, true},
    };
    for (const Case& c : cases) {
        std::string log = LogPathForTest("check_and_delete");
        EXPECT_EQ(c.result, CheckAndDeleteFile(c.path)) << c.label;
        EXPECT_EQ((Strings{c.record}), Messages(log)) << c.label;
        if (c.path && *c.path) {
            EXPECT_EQ(c.existsAfter, GetFileAttributesA(c.path) != INVALID_FILE_ATTRIBUTES) << c.label;
        }
    }
}

// The prefix set-up (make_links.sh) put Unix symbolic links to C:\links\outside into
// C:\links\install and into its subfolder "real"; Wine shows a linked folder as a directory with
// FILE_ATTRIBUTE_REPARSE_POINT. Wine 8 cannot delete such a link (RemoveDirectoryA fails with
// 145, DeleteFileA with 5), so here the links and the folders holding them stay, each folder
// with its record; on Windows the links and both folders would go. What matters on both is that
// nothing a link points to is touched.
TEST(LinkSafety, LinksAreNeverFollowed)
{
    std::string log = LogPathForTest("cleanup_links");
    const std::string install = "C:\\links\\install", outside = "C:\\links\\outside";
    for (const char* link : {"\\dirlink", "\\real\\nested_link"}) {
        DWORD attributes = GetFileAttributesA((install + link).c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
        ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << link << std::hex << attributes;
    }

    DeleteDirectoryTree(install.c_str());

    std::string text;
    ASSERT_TRUE(ReadWholeFile(outside + "\\keep.txt", &text));
    EXPECT_EQ("outside\n", text);
    ASSERT_TRUE(ReadWholeFile(outside + "\\sub\\keep2.txt", &text));
    EXPECT_EQ("outside too\n", text);
    EXPECT_FALSE(FileExists(install + "\\plain.txt"));
    EXPECT_FALSE(FileExists(install + "\\real\\inner.txt"));
    EXPECT_EQ((Strings{DirRecord(install + "\\real"), DirRecord(install)}), Messages(log));
}

// A tree root that is itself a link (C:\\links\\rootlink, made by the same set-up) is not walked:
// one record says so, and what it points to keeps every file. Only the link may go: Windows
// removes it; Wine 8 cannot, and that gets the usual record of a directory that stays.
TEST(LinkSafety, RootThatIsALinkIsNotWalked)
{
    std::string log = LogPathForTest("cleanup_root_link");
    const std::string root = "C:\\links\\rootlink", outside = "C:\\links\\outside";
    DWORD attributes = GetFileAttributesA(root.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attributes;

    DeleteDirectoryTree(root.c_str());

    std::string text;
    ASSERT_TRUE(ReadWholeFile(outside + "\\keep.txt", &text));
    EXPECT_EQ("outside\n", text);
    ASSERT_TRUE(ReadWholeFile(outside + "\\sub\\keep2.txt", &text));
    EXPECT_EQ("outside too\n", text);
    Strings records = Messages(log);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(Formatted(kTreeRootIsLinkRecord, root.c_str()), records[0]);
    ASSERT_LE(records.size(), 2u) << ::testing::PrintToString(records);
    if (records.size() == 2) {
        const std::string kept = Formatted(kDirectoryRemovalRecord, root.c_str(), 0);
        const std::string keptWithoutError = kept.substr(0, kept.find(" error=") + 7);
        EXPECT_EQ(0u, records[1].find(keptWithoutError)) << records[1];
    }
}
