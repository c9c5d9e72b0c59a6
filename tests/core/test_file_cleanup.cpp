// File clean-up against real directory trees in the test prefix, checked afterwards by listing
// what is left and reading the install log back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <wchar.h>

#include "core/file_cleanup.h"
#include "core/install_paths.h"
#include "core/link_safe_open.h"
#include "install_tree.h"
#include "install_log.h"
#include "test_support.h"
#include "machine_policy.h"
#include "oplock_model.h"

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

std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

bool MakeWideFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

// A name whose best-fit ANSI form is a path out of the tree (U+FF3C and U+2216 become "\\",
// U+FF0E "."): the narrow walk turned "x<U+FF3C>..<U+FF3C>..<U+FF3C>victim" into
// <root>\\x\\..\\..\\victim and emptied the tree beside the root. The wide walk deletes the entry
// itself and nothing outside; a record names it as the code page shows it, "?" for what it
// cannot show.
TEST(FileCleanup, BestFitNamesNeverLeadOutOfTheTree)
{
    struct Case {
        const char* label;
        std::wstring name;
        bool folder;
        bool holdsLog;     // the folder keeps an x.log, so it and the root stay with records
        const char* shown;  // the name in those records
    };
    const Case cases[] = {
        {"U+FF3C folder", L"x\uFF3C..\uFF3C..\uFF3Cvictim", true, false, ""},
        {"U+2216 folder", L"x\u2216..\u2216..\u2216victim", true, false, ""},
        {"U+FF3C and U+FF0E folder", L"x\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3Cvictim", true, false, ""},
        {"U+FF3C file", L"f\uFF3C..\uFF3C..\uFF3Cvictim\uFF3Ckeep.txt", false, false, ""},
        {"U+2216 folder that stays", L"x\u2216..\u2216..\u2216victim", true, true, "x?..?..?victim"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string base = FreshRoot(("bestfit\\" + std::to_string(index++)).c_str());
        std::string root = base + "\\TARVEQ", victim = base + "\\victim";
        ASSERT_TRUE(MakeVictimTree(victim));
        ASSERT_TRUE(MakeInstallTree(root, {"a.txt", "bin\\b.dll"}));
        std::wstring entry = Wide(root) + L"\\" + c.name;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(entry.c_str(), NULL));
            ASSERT_TRUE(MakeWideFile(entry + L"\\inner.txt"));
            if (c.holdsLog) {
                ASSERT_TRUE(MakeWideFile(entry + L"\\x.log"));
            }
        } else {
            ASSERT_TRUE(MakeWideFile(entry));
        }
        RunJournal journal;
        std::string log = LogPathForTest(&journal, "cleanup_best_fit");

        WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

        EXPECT_EQ("", VictimTreeProblem(victim));
        if (c.holdsLog) {
            EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((entry + L"\\x.log").c_str()));
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((entry + L"\\inner.txt").c_str()));
            EXPECT_EQ((Strings{DirRecord(root + "\\" + c.shown), DirRecord(root)}), Messages(log));
        } else {
            EXPECT_FALSE(DirectoryExists(root));
            EXPECT_EQ(Strings{}, Messages(log));
        }
    }
}

TEST(FileCleanup, SparedNamesAndNamesForRecords)
{
    struct Spared {
        std::wstring name;
        bool spared;
    };
    const Spared spared[] = {
        {L"x.log", true},         {L".log", true},          {L".config", true},
        {L".", true},             {L"..", true},            {L"log", false},
        {L"x.LOG", false},        {L"x.log.bak", false},    {L"install_log.txt", false},
        // Best-fit forms of "." and "g": a narrow test took them for a dot name and ".log".
        {L"\uFF0Econfig", false}, {L"x.lo\u0261", false},  {L"x\uFF0Elog", false},
    };
    for (const Spared& c : spared)
        EXPECT_EQ(c.spared, IsSparedEntryName(c.name.c_str(), c.name.size())) << Formatted("%ls", c.name.c_str());
    EXPECT_FALSE(IsSparedEntryName(L"", 0));
    // Only the first `chars` count: a listed name has no NUL.
    EXPECT_FALSE(IsSparedEntryName(L"x.log", 4));
    EXPECT_TRUE(IsSparedEntryName(L"x.log.txt", 5));

    ASSERT_EQ(1252u, GetACP()) << "the rows below are the Western European code page's";
    struct Shown {
        std::wstring name;
        std::string record;
    };
    const Shown shown[] = {
        {L"plain.txt", "plain.txt"},
        {L"x\uFF3C..\uFF3Cvictim", "x?..?victim"},
        {L"x\u2216y", "x?y"},
        {L"caf\u00E9", "caf\xE9"},
        {L"\u65E5\u672C", "??"},
    };
    for (const Shown& c : shown) {
        char out[kRecordNameSize];
        EXPECT_TRUE(NameForRecord(c.name.c_str(), c.name.size(), out, sizeof out));
        EXPECT_EQ(c.record, out);
    }
    char small[4] = "xyz";
    EXPECT_FALSE(NameForRecord(L"long name", 9, small, sizeof small));
    EXPECT_STREQ("", small);
}

TEST(FileCleanup, SparesLogAndDotEntriesAndReportsEveryDirectoryKeptUpToTheRoot)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_tree");
    std::string root = FreshRoot("tree\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {
        "app.exe", "readme.txt", "x.log", "UPPER.LOG", "trace.log.bak", ".config",
        ".cache\\blob.bin", ".cache\\inner\\more.bin",
        "old.log\\inner.txt", "old.log\\nested\\y.txt",
        "bin\\tool.dll", "bin\\deep\\x.log", "bin\\deep\\gone.txt", "bin\\deep\\empty\\",
        "drivers\\a.sys", "drivers\\sub\\b.inf", "drivers\\sub\\c.cat",
        "lang\\en\\x.log", "lang\\de\\x.log", "lang\\fr\\strings.ini",
    }));

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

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
    std::string log = root + "\\" + kInstallLogFileName;
    ASSERT_TRUE(WriteWholeFile(log, "EARLIER RECORDS\r\n"));
    RunJournal journal;
    StartJournal(&journal, log.c_str());

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

    EXPECT_EQ((Strings{kInstallLogFileName, "x.log"}), ListInstallTree(root));
    EXPECT_EQ((Strings{DirRecord(root)}), Messages(log));
}

TEST(FileCleanup, ReadOnlyAndHeldOpenFilesSurviveSilently)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_locked");
    std::string root = FreshRoot("locked\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {"ro\\locked.dat", "ro\\other.txt", "held\\open.dat", "free.txt"}));
    ASSERT_TRUE(SetFileAttributesA((root + "\\ro\\locked.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE held = CreateFileA((root + "\\held\\open.dat").c_str(), GENERIC_READ, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);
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
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_all");
    std::string root = FreshRoot("all\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, kTypicalInstallEntries));
    RemoveTestTree(root + "\\logs");
    DeleteFileA((root + "\\Pellorin.log").c_str());

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

    EXPECT_FALSE(DirectoryExists(root));
    EXPECT_FALSE(FileExists(log));
}

TEST(FileCleanup, MissingDirectoryGivesOnlyNoFilesFound)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_missing");
    std::string root = FreshRoot("missing\\TARVEQ");

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

    EXPECT_EQ((Strings{kNoFilesFoundRecord}), Messages(log));
    EXPECT_FALSE(DirectoryExists(root));
}

// A user's batch oplock on a file and a folder in the tree, never acknowledged (Wine has none:
// oplock_model plays Windows' answer). The walk's opens complete at once and are refused, so both
// are passed over as entries that cannot be deleted, and the rest of the tree goes.
TEST(FileCleanup, OplockedEntriesArePassedOverWithoutWaiting)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_oplocked");
    std::string root = FreshRoot("oplocked\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {"held.bin", "held_folder\\inner.txt", "free.txt"}));
    ASSERT_TRUE(HoldOplocks({L"held.bin", L"held_folder"}, 5000)) << "no import of NtCreateFile to model";

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);
    LONG oplocked = OplockedOpens(), waited = WaitedOpens();
    ReleaseOplocks();

    EXPECT_GE(oplocked, 2) << "the model never met the walk's opens";
    EXPECT_EQ(0, waited) << "an open waited for the oplock's break";
    EXPECT_EQ((Strings{"held.bin", "held_folder\\", "held_folder\\inner.txt"}), ListInstallTree(root));
    Strings records = Messages(log);
    std::sort(records.begin(), records.end());
    EXPECT_EQ((Strings{kNoFilesFoundRecord, DirRecord(root)}), records);
}

// What is left after the exit goes through the folder the clean-up checked and walked: the
// ".log" entries and dot names it spared, and the folder itself. (That the remover, another
// process, sees the entries of a handle this walk has already listed to its end is shown end to
// end: Wine hides them only across processes.)
TEST(FileCleanup, RemovalThroughTheCheckedFolderTakesWhatTheCleanupSpared)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_then_removal");
    std::string root = FreshRoot("removal\\TARVEQ");
    ASSERT_TRUE(MakeInstallTree(root, {"x.log", "old.log\\kept.txt", ".config", ".cache\\c.txt",
                                       "logs\\Pellorin.log", "free.txt"}));
    HANDLE checked = NULL;
    DeleteDirectoryTree(&journal, root.c_str(), &kSystemTreeWalkCalls, &checked);
    ASSERT_TRUE(checked != NULL) << "the clean-up handed over no folder";
    ASSERT_EQ((Strings{".cache\\", ".cache\\c.txt", ".config", "logs\\", "logs\\Pellorin.log", "old.log\\",
                       "old.log\\kept.txt", "x.log"}),
              ListInstallTree(root));

    RemoveTreeThroughHandle(&journal, checked, &kSystemTreeWalkCalls);
    CloseHandle(checked);

    EXPECT_FALSE(DirectoryExists(root)) << ::testing::PrintToString(ListInstallTree(root));
}

// An entry whose path does not fit 260 bytes is left alone and named in full; it is never
// shortened (a shortened path names some other entry).
TEST(FileCleanup, OverLongEntriesAreLeftAloneWithARecord)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_long");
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

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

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

MACHINE_POLICY("HasLogExtension", "prefix:shared");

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
        RunJournal journal;
        std::string log = LogPathForTest(&journal, "check_and_delete");
        EXPECT_EQ(c.result, CheckAndDeleteFile(&journal, c.path)) << c.label;
        EXPECT_EQ((Strings{c.record}), Messages(log)) << c.label;
        if (c.path && *c.path) {
            EXPECT_EQ(c.existsAfter, GetFileAttributesA(c.path) != INVALID_FILE_ATTRIBUTES) << c.label;
        }
    }
}

MACHINE_POLICY("LinkSafety", "setup:links-swapped");

// The prefix set-up (make_links.sh) put Unix symbolic links to C:\links\outside into
// C:\links\install and into its subfolder "real"; Wine shows a linked folder as a directory with
// FILE_ATTRIBUTE_REPARSE_POINT. Wine 8 cannot delete such a link (RemoveDirectoryA fails with
// 145, DeleteFileA with 5), so here the links and the folders holding them stay, each folder
// with its record; on Windows the links and both folders would go. What matters on both is that
// nothing a link points to is touched.
TEST(LinkSafety, LinksAreNeverFollowed)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_links");
    const std::string install = "C:\\links\\install", outside = "C:\\links\\outside";
    for (const char* link : {"\\dirlink", "\\real\\nested_link"}) {
        DWORD attributes = GetFileAttributesA((install + link).c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
        ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << link << std::hex << attributes;
    }

    WalkAndLetGo(&journal, install.c_str(), &kSystemTreeWalkCalls);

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
// opens it as itself and removes it; Wine 8 opens a Unix link as its target, so the walk sees
// only that the root is elsewhere than its path says, and leaves it with the one record.
TEST(LinkSafety, RootThatIsALinkIsNotWalked)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_root_link");
    const std::string root = "C:\\links\\rootlink", outside = "C:\\links\\outside";
    DWORD attributes = GetFileAttributesA(root.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attributes;

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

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

// A tree root below a link (C:\links\rootlink\sub is C:\links\outside\sub): the root itself is
// no link, but where its path leads is not the folder that path names, so it is not walked.
TEST(LinkSafety, RootBelowALinkIsNotWalked)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_below_link");
    const std::string root = "C:\\links\\rootlink\\sub", outside = "C:\\links\\outside";
    DWORD attributes = GetFileAttributesA(root.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
    ASSERT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attributes;

    WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);

    std::string text;
    ASSERT_TRUE(ReadWholeFile(outside + "\\sub\\keep2.txt", &text));
    EXPECT_EQ("outside too\n", text);
    EXPECT_EQ((Strings{Formatted(kTreeRootIsLinkRecord, root.c_str())}), Messages(log));
}

namespace {

const char kSwapGo[] = "C:\\links\\swap_go";
const char kSwapDone[] = "C:\\links\\swap_done";
bool sSwapAsked = false;
bool sSwapDone = false;

// The walk's own open, after the host has swapped C:\links\swap\install\entry for a link (Wine
// cannot move a link itself: its MoveFileW moves what the link points to).
NtStatus OpenAfterTheHostSwap(HANDLE parent, const wchar_t* name, size_t chars, ACCESS_MASK access,
                              ULONG disposition, ULONG options, HANDLE* entry)
{
    if (!sSwapAsked && chars == 5 && wmemcmp(name, L"entry", 5) == 0) {
        sSwapAsked = true;
        WriteWholeFile(kSwapGo, "");
        sSwapDone = WaitUntil([] { return FileExists(kSwapDone); }, 60000) >= 0;
    }
    return OpenEntryAsItself(parent, name, chars, access, disposition, options, entry);
}

}  // namespace

// The folder "entry" is listed as a plain folder; just before the walk opens it, the host's
// watcher (make_links.sh --swap) renames it away and puts a link to C:\links\swap_outside in its
// place. The walk meets the link as what it is then: Windows opens it as itself and removes only
// the link; Wine 8 opens it as its target, which is not the entry that was listed, and passes it
// over. Either way nothing the link points to is touched.
TEST(LinkSafety, EntrySwappedForALinkDuringTheWalkIsNotFollowed)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "cleanup_swapped");
    const std::string install = "C:\\links\\swap\\install", outside = "C:\\links\\swap_outside";
    ASSERT_TRUE(DirectoryExists(install + "\\entry")) << "prefix set-up (--swap) did not run";
    ASSERT_FALSE(GetFileAttributesA((install + "\\entry").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    const TreeWalkCalls swapping = {OpenAfterTheHostSwap};

    WalkAndLetGo(&journal, install.c_str(), &swapping);

    ASSERT_TRUE(sSwapAsked) << "the walk never opened the entry";
    ASSERT_TRUE(sSwapDone) << "the host's watcher did not swap the entry within 60 s";
    EXPECT_TRUE(GetFileAttributesA((install + "\\entry").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
        << "the entry met was no link";
    std::string text;
    EXPECT_TRUE(ReadWholeFile(outside + "\\keep.txt", &text) && text == "swap outside\n");
    EXPECT_TRUE(ReadWholeFile(outside + "\\sub\\keep2.txt", &text) && text == "swap outside too\n");
    EXPECT_FALSE(FileExists(install + "\\a.txt"));
    // Wine keeps the link, and with it the folder and its record; Windows removes both.
    Strings records = Messages(log);
    EXPECT_TRUE(records.empty() || records == Strings{DirRecord(install)}) << ::testing::PrintToString(records);
}
