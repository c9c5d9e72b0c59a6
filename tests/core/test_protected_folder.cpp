// Fresh protected folders, the one facility behind the native helper's folder and the
// self-removal script's: the descriptor each creation hands over, what the folder keeps of it,
// and names that someone else took first.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "core/protected_folder.h"
#include "core/system_random.h"
#include "test_support.h"

namespace {

const char kParent[] = "C:\\tests\\protected parent";

// The system's fresh-folder calls with the folder's creation watched (gFolderCreationWatch) and
// the names' randomness from the source given.
FreshFolderCalls WatchedFolderCalls(bool (*randomBytes)(BYTE* buffer, size_t size))
{
    FreshFolderCalls calls = kSystemFreshFolderCalls;
    calls.createDirectory = WatchedCreateDirectory;
    calls.randomBytes = randomBytes;
    return calls;
}

std::string NamePrefix()
{
    return std::string(kParent) + "\\Fresh-";
}

struct FreshFolderCall {
    int result = 0;
    char folder[MAX_PATH] = "unchanged";
};

// The call under test in a parent of its own, emptied first, through a watch that plants or
// refuses as asked.
FreshFolderCall MakeFreshFolderWatched(const std::string& parent, const FolderCreationWatch& watch,
                                       bool (*randomBytes)(BYTE* buffer, size_t size))
{
    const FreshFolderCalls calls = WatchedFolderCalls(randomBytes);
    RemoveTestTree(kParent);
    EXPECT_TRUE(MakeDirectories(kParent));
    gFolderCreationWatch = watch;
    FreshFolderCall call;
    call.result = MakeFreshProtectedFolder(parent.c_str(), "Fresh", &calls, call.folder,
                                           sizeof call.folder);
    return call;
}

FolderCreationWatch Planting(int folders, int files = 0)
{
    FolderCreationWatch watch;
    watch.plantFolders = folders;
    watch.plantFiles = files;
    return watch;
}

// Whether the folder's DACL, as the system reports it, lets Everyone in at all.
bool LetsEveryoneIn(const std::string& folder)
{
    PACL dacl = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    DWORD error = GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL,
                                        NULL, &dacl, NULL, &descriptor);
    EXPECT_EQ((DWORD)ERROR_SUCCESS, error) << folder;
    bool everyone = error == ERROR_SUCCESS && !dacl;  // a null DACL lets everyone in
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        if (GetAce(dacl, i, (void**)&ace) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            ace->Mask != 0 && IsWellKnownSid(&ace->SidStart, WinWorldSid))
            everyone = true;
    }
    LocalFree(descriptor);
    return everyone;
}

// Each folder planted before a creation call still holds just what was planted in it.
void ExpectPlantedFoldersUntouched(const char* label)
{
    for (int i = 0; i < gFolderCreationWatch.plantFolders; ++i) {
        std::string planted;
        EXPECT_TRUE(ReadWholeFile(gFolderCreationWatch.paths[i] + "\\planted.txt", &planted)) << label;
        EXPECT_EQ("planted", planted) << label;
    }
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
        FreshFolderCall call = MakeFreshFolderWatched(kParent, Planting(c.plantFolders, c.plantFiles), SystemRandomBytes);

        ASSERT_EQ(kFolderMade, call.result) << c.label;
        const auto& tried = gFolderCreationWatch.paths;
        ASSERT_EQ(size_t(c.plantFolders + c.plantFiles + 1), tried.size()) << c.label;
        EXPECT_EQ(tried.back(), call.folder) << c.label;
        EXPECT_TRUE(DirectoryExists(call.folder)) << c.label;
        for (size_t i = 0; i < tried.size(); ++i) {
            EXPECT_EQ(0u, tried[i].find(NamePrefix())) << tried[i];
            EXPECT_EQ("", gFolderCreationWatch.descriptorProblems[i]) << c.label << " " << i;
            for (size_t j = 0; j < i; ++j) EXPECT_NE(tried[j], tried[i]) << c.label;
        }
        ExpectPlantedFoldersUntouched(c.label);
        for (int i = c.plantFolders; i < c.plantFolders + c.plantFiles; ++i)
            EXPECT_TRUE(FileExists(tried[i])) << c.label << ": the planted file was replaced";
    }
    RemoveTestTree(kParent);
}

// Names hold the system's randomness and nothing else: the prefix, a dash and 128 bits in hex.
TEST(ProtectedFolder, NameIsThePrefixAndTheRandomBytesInHex)
{
    const BYTE bytes[kFreshNameRandomBytes] = {0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
                                               0xef, 0xf0, 0x0f, 0x10, 0x7f, 0x80, 0xfe, 0xff};
    const std::string expected = "Fresh-000123456789abcdeff00f107f80feff";
    char name[64] = "unchanged";
    ASSERT_TRUE(FormatFreshFolderName(name, sizeof name, "Fresh", bytes, sizeof bytes));
    EXPECT_EQ(expected, name);
    EXPECT_TRUE(FormatFreshFolderName(name, expected.size() + 1, "Fresh", bytes, sizeof bytes));
    EXPECT_FALSE(FormatFreshFolderName(name, expected.size(), "Fresh", bytes, sizeof bytes));
    EXPECT_STREQ("", name);
}

// A program of the same user that has made every name it could predict from what it sees (the
// process id and the shared tick) takes none of the names made: the first one is made, and names
// made one after the other never repeat and always carry 32 fresh hex digits.
TEST(ProtectedFolder, NamesCannotBePredicted)
{
    FolderCreationWatch predicting;
    predicting.predictableNamesTaken = true;
    std::vector<std::string> made;
    for (int i = 0; i < 20; ++i) {
        FreshFolderCall call = MakeFreshFolderWatched(kParent, predicting, SystemRandomBytes);
        ASSERT_EQ(kFolderMade, call.result) << "taken by a predicted name: " << gFolderCreationWatch.paths[0];
        EXPECT_EQ(1u, gFolderCreationWatch.paths.size());
        const std::string name = std::string(call.folder).substr(NamePrefix().size());
        EXPECT_EQ(32u, name.size()) << call.folder;
        EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdef")) << call.folder;
        for (const std::string& earlier : made) EXPECT_NE(earlier, name);
        made.push_back(name);
    }
    RemoveTestTree(kParent);
}

// Sixteen names all taken: the call gives up rather than use one, and reports no folder. Any
// other refusal is final at once, and a name that would not fit is never tried.
TEST(ProtectedFolder, GivesUpWithoutUsingAnyoneElsesFolder)
{
    FolderCreationWatch refusing;
    refusing.refuseWith = ERROR_ACCESS_DENIED;
    const struct {
        const char* label;
        std::string parent;
        FolderCreationWatch watch;
        int result;
        size_t calls;
    } cases[] = {
        {"every name taken", kParent, Planting(16), kFolderNotMade, 16},
        {"creation refused", kParent, refusing, kFolderNotMade, 1},
        {"parent missing", std::string(kParent) + "\\missing", Planting(0), kFolderNotMade, 1},
        {"name too long", "C:\\" + std::string(240, 'n'), Planting(0), kFolderNameTooLong, 0},
    };
    for (const auto& c : cases) {
        FreshFolderCall call = MakeFreshFolderWatched(c.parent, c.watch, SystemRandomBytes);

        EXPECT_EQ(c.result, call.result) << c.label;
        EXPECT_STREQ("", call.folder) << c.label;
        EXPECT_EQ(c.calls, gFolderCreationWatch.paths.size()) << c.label;
        ExpectPlantedFoldersUntouched(c.label);
    }
    RemoveTestTree(kParent);
}

namespace {

int gRandomDrawsLeft = 0;

// A random source that fails once gRandomDrawsLeft draws have been made.
bool RandomSourceThatRunsOut(BYTE* buffer, size_t size)
{
    if (gRandomDrawsLeft == 0) return false;
    --gRandomDrawsLeft;
    return SystemRandomBytes(buffer, size);
}

}  // namespace

// The random source fails, at once or after a name that was taken: no folder is made under a
// name that is not random (none of the attempts goes on without it), and none is reported.
TEST(ProtectedFolder, NoFolderWithoutTheRandomSource)
{
    const struct {
        const char* label;
        int draws, plantFolders;
        size_t creations;
    } cases[] = {
        {"failing at once", 0, 0, 0},
        {"failing after a name that was taken", 1, 1, 1},
    };
    for (const auto& c : cases) {
        gRandomDrawsLeft = c.draws;
        FreshFolderCall call =
            MakeFreshFolderWatched(kParent, Planting(c.plantFolders), RandomSourceThatRunsOut);

        EXPECT_EQ(kFolderNoRandomName, call.result) << c.label;
        EXPECT_STREQ("", call.folder) << c.label;
        EXPECT_EQ(c.creations, gFolderCreationWatch.paths.size()) << c.label;
        ExpectPlantedFoldersUntouched(c.label);
        EXPECT_EQ(size_t(c.plantFolders), MatchingPaths(kParent, "*").size()) << c.label << ": a folder was made";
    }
    RemoveTestTree(kParent);
}

// The product's call made twice for one path: the second fails with ERROR_ALREADY_EXISTS (on
// which a fresh folder moves on to its next name), and both hand over the protected descriptor.
// What the folder keeps of it shows only in part: Wine keeps no DACL on files and reports one
// made from the Unix mode, where all that is left is whether Everyone may get in. A folder made
// without a descriptor beside it shows that this Wine does report Everyone's access.
TEST(ProtectedFolder, ExistingFolderIsNeverReusedAndTheMadeOneKeepsEveryoneOut)
{
    RemoveTestTree(kParent);
    ASSERT_TRUE(MakeDirectories(kParent));
    const std::string folder = std::string(kParent) + "\\made once";
    gFolderCreationWatch = FolderCreationWatch();

    const FreshFolderCalls watched = WatchedFolderCalls(SystemRandomBytes);
    EXPECT_TRUE(CreateProtectedFolder(folder.c_str(), &watched));
    EXPECT_FALSE(CreateProtectedFolder(folder.c_str(), &watched));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());

    EXPECT_EQ((std::vector<std::string>{"", ""}), gFolderCreationWatch.descriptorProblems);
    const std::string plain = std::string(kParent) + "\\made plainly";
    ASSERT_TRUE(CreateDirectoryA(plain.c_str(), NULL));
    ASSERT_TRUE(LetsEveryoneIn(plain)) << "Everyone's access does not show here: nothing to compare";
    EXPECT_FALSE(LetsEveryoneIn(folder));
    RemoveTestTree(kParent);
}

// The descriptor as written, and what the system's SDDL parser makes of it (Wine's here): the
// OWNER RIGHTS entry reaches every file and folder made inside, so that whoever the system makes
// their owner (under the "object creator" policy the user's own account) gets only what it
// grants, reading the descriptor, in place of an owner's implicit READ_CONTROL and WRITE_DAC;
// SYSTEM and Administrators keep full access. That the owner is then refused a new DACL only
// Windows can show: Wine keeps no DACL on files and grants an owner everything.
namespace {

struct DescriptorEntry {
    const char* name;
    WELL_KNOWN_SID_TYPE sid;
    DWORD granted;  // exactly this
};

const DescriptorEntry kDescriptorEntries[] = {
    {"SYSTEM", WinLocalSystemSid, FILE_ALL_ACCESS},
    {"Administrators", WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
    {"OWNER RIGHTS", WinCreatorOwnerRightsSid, READ_CONTROL},
};

}  // namespace

TEST(ProtectedFolder, DescriptorLeavesOwnersNoRightToChangeIt)
{
    EXPECT_STREQ("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;RC;;;OW)", kProtectedFolderSecurity);
    PSECURITY_DESCRIPTOR descriptor = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSecurity, SDDL_REVISION_1,
                                                                     &descriptor, NULL))
        << "the SDDL parser refuses the text: error " << GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = NULL;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    ASSERT_EQ(sizeof kDescriptorEntries / sizeof kDescriptorEntries[0], (size_t)dacl->AceCount);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        const DescriptorEntry& expected = kDescriptorEntries[i];
        SCOPED_TRACE(expected.name);
        ACCESS_ALLOWED_ACE* ace = NULL;
        ASSERT_TRUE(GetAce(dacl, i, (void**)&ace));
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
        EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, expected.sid));
        EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ace->Header.AceFlags);
        EXPECT_EQ(expected.granted, ace->Mask);
        if (expected.sid == WinCreatorOwnerRightsSid) {
            EXPECT_EQ(0u, ace->Mask & (WRITE_DAC | WRITE_OWNER)) << "the owner could rewrite the DACL";
        }
    }
    EXPECT_EQ("", AdminOnlyDescriptorProblem(descriptor));
    LocalFree(descriptor);

    // The folders are still made with it.
    RemoveTestTree(kParent);
    ASSERT_TRUE(MakeDirectories(kParent));
    const std::string folder = std::string(kParent) + "\\with owner rights";
    EXPECT_TRUE(CreateProtectedFolder(folder.c_str(), &kSystemFreshFolderCalls)) << "error " << GetLastError();
    EXPECT_TRUE(DirectoryExists(folder));
    RemoveTestTree(kParent);
}
