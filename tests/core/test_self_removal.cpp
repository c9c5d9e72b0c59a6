// The self-removal script: its bytes, and its real run by Wine's cmd (with the stand-in timeout)
// on throwaway folders of the test machine. No folder here holds a link: Wine's rd follows links.
//
// Wine keeps no DACL on files, and every process of a prefix runs as the same user with full
// access, so what the script's folder keeps out can only be shown on Windows. Here the folder's
// descriptor is checked as the product hands it to CreateDirectoryA, and what Wine can show is
// shown: nothing the user's own programs left in the user's temp folder or in the Windows Temp
// folder is ever run, and nothing of the script or its folder is left behind.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/hidden_process.h"
#include "core/install_paths.h"
#include "core/link_safe_open.h"
#include "core/self_removal.h"
#include "driver/native_helper.h"
#include "install_log.h"
#include "install_tree.h"
#include "hostile_script.h"
#include "machine_policy.h"
#include "planted_marker.h"
#include "child_process.h"
#include "failing_run_hooks.h"
#include "test_support.h"

namespace {


// The script's "timeout /t 2": its targets cannot go sooner after the launch (a little is left
// for the clock's grain).
const double kScriptWaitMs = 1990;

// The script's lines (held to their published text in test_published_texts.cpp), filled in with
// a pause of two seconds, each ended with lineEnd.
std::string ExpectedScript(const std::string& timeoutPath, const std::string& removerLine,
                           const std::string& scriptPath, const std::string& scriptFolder,
                           const char* lineEnd)
{
    std::string lines = Formatted(kSelfRemovalScriptFormat, timeoutPath.c_str(), 2ul, removerLine.c_str(),
                                  scriptPath.c_str(), scriptFolder.c_str());
    std::string script;
    for (char c : lines) script += c == '\n' ? std::string(lineEnd) : std::string(1, c);
    return script;
}

// The lines of a text written in text mode, without their CR LF.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The name of a script folder the random bytes 0123...cdef made in the Windows Temp.
std::string SampleScriptFolder()
{
    return std::string("C:\\Windows\\Temp\\") + kSelfRemovalFolderPrefix + "-0123456789abcdef0123456789abcdef";
}

void UseTempFolder(const std::string& folder)
{
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
}

// The install directory as the run's clean-up hands it over: opened and checked, or none.
struct CheckedDir {
    explicit CheckedDir(const std::string& path)
    {
        if (OpenFixedFolder(path.c_str(), FILE_LIST_DIRECTORY, &handle) != kFolderOpened && handle) {
            CloseHandle(handle);
            handle = NULL;
        }
    }
    CheckedDir(const CheckedDir&) = delete;
    ~CheckedDir() { LetGo(); }
    // As the uninstaller's exit lets go of it: the folder goes with its last handle.
    void LetGo()
    {
        if (handle) CloseHandle(handle);
        handle = NULL;
    }
    HANDLE handle = NULL;
};

CheckedDir PathsFor(const std::string& installDir)
{
    return CheckedDir(installDir);
}

SelfRemovalCalls CallsWith(const FreshFolderCalls* folders)
{
    SelfRemovalCalls calls = *InProcessSelfRemoval();
    calls.freshFolders = folders;
    return calls;
}

// The launch, and then the install directory let go, as the uninstaller's exit does.
int Launch(RunJournal* journal, CheckedDir& dir, const FreshFolderCalls* folders)
{
    SelfRemovalCalls calls = CallsWith(folders);
    int launched = LaunchSelfRemoval(journal, dir.handle, &calls);
    dir.LetGo();
    return launched;
}

// The script folders under parent, as full paths.
std::vector<std::string> ScriptFolders(const std::string& parent)
{
    return MatchingPaths(parent, std::string(kSelfRemovalFolderPrefix) + "-*");
}

// Bounded waits leave room for the interpreter and its timeout, which may start through qemu.
const DWORD kGoneBoundMs = 60000;

// The script's targets: the install directory and every script folder under parent.
std::vector<std::string> ScriptTargets(const std::string& installDir, const std::string& parent)
{
    return {installDir, parent + "\\" + kSelfRemovalFolderPrefix + "-*"};
}

// Until the script's targets are gone: the milliseconds from since, or -1 at the bound.
double WaitUntilScriptDone(const std::string& installDir, const std::string& parent,
                           const FILETIME* since = nullptr)
{
    return WaitUntilGone(ScriptTargets(installDir, parent), kGoneBoundMs, since);
}

// The parent LaunchWatched hands the script's folder to, in place of the Windows Temp.
const std::string* gScriptParent = nullptr;

bool ScriptParent(char* folder, size_t folderSize)
{
    if (gScriptParent->size() >= folderSize) return false;
    memcpy(folder, gScriptParent->c_str(), gScriptParent->size() + 1);
    return true;
}

int LaunchWatched(RunJournal* journal, CheckedDir& dir, const std::string& parent)
{
    FreshFolderCalls calls = kSystemFreshFolderCalls;
    calls.parentFolder = ScriptParent;
    calls.createDirectory = WatchedCreateDirectory;
    gScriptParent = &parent;
    int launched = Launch(journal, dir, &calls);
    gScriptParent = nullptr;
    return launched;
}

}  // namespace

// The runs wait for their scripts' pauses and for the scripts to go, with room to spare.
MACHINE_POLICY("SelfRemovalRun", "load:waiting");
MACHINE_POLICY("SelfRemovalSafety", "load:waiting");

// The pause is the system's timeout.exe by its full path: nothing looked up through PATH or
// PATHEXT, which an elevated process takes from the user's own environment. The remover's line
// names it by its full path too, with the two handles it inherits, and the script touches no
// other path than its own folder's.
TEST(SelfRemovalScript, FormatsTheFourLines)
{
    const std::string timeout = std::string("C:\\Windows\\system32\\") + kSelfRemovalPauseFileName;
    const std::string folder = SampleScriptFolder();
    const std::string script = folder + "\\" + kSelfRemovalScriptName;
    const std::string remover = folder + "\\" + kSelfRemovalRemoverFileName;
    char line[512];
    ASSERT_EQ(0, FormatRemoverLine(line, sizeof line, remover.c_str(), (HANDLE)0x1a4, (HANDLE)0xfffffffc));
    EXPECT_EQ(Formatted(kRemoverLineFormat, remover.c_str(), 0x1a4ul, 0xfffffffcul), line);
    std::string expected = ExpectedScript(timeout, line, script, folder, "\n");
    char buffer[1024];
    ASSERT_EQ(0, FormatSelfRemovalScript(buffer, sizeof buffer, timeout.c_str(), line, script.c_str(),
                                         folder.c_str()));
    EXPECT_EQ(expected, buffer);
    EXPECT_EQ(0, FormatSelfRemovalScript(buffer, expected.size() + 1, timeout.c_str(), line, script.c_str(),
                                         folder.c_str()));
    EXPECT_EQ(-1, FormatSelfRemovalScript(buffer, expected.size(), timeout.c_str(), line, script.c_str(),
                                          folder.c_str()));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(-1, FormatRemoverLine(line, remover.size() + 2, remover.c_str(), (HANDLE)1, (HANDLE)2));
    EXPECT_STREQ("", line);
}

// The remover reads back exactly the two handles its line gives, and nothing else: a word of
// another shape does nothing.
TEST(SelfRemovalScript, RemoverReadsBackOnlyItsOwnWord)
{
    const std::string word = kRemoverWord;
    const struct {
        std::string commandLine;
        bool read;
        ULONG_PTR uninstaller, installDir;
    } cases[] = {
        {"\"C:\\Windows\\Temp\\x y\\" + std::string(kSelfRemovalRemoverFileName) + "\" " + word + "1A4:1B0", true,
         0x1a4, 0x1b0},
        {"remover " + word + "FFFFFFFC:8", true, 0xfffffffc, 8},
        {"remover", false, 0, 0},
        {"remover ", false, 0, 0},
        {"remover " + word + "1A4", false, 0, 0},
        {"remover " + word + "1A4:", false, 0, 0},
        {"remover " + word + ":1B0", false, 0, 0},
        {"remover " + word + "1a4:1b0", false, 0, 0},
        {"remover " + word + "1A4:1B0 ", false, 0, 0},
        {"remover " + word + "0:1B0", false, 0, 0},
        {"remover " + word + "100000000:1B0", false, 0, 0},
        {"remover /REMOVE-AFTER:1A4:1B0", false, 0, 0},
        {std::string("remover ") + kHelper64BitWord, false, 0, 0},
    };
    for (const auto& c : cases) {
        HANDLE uninstaller = NULL, installDir = NULL;
        EXPECT_EQ(c.read, ReadRemoverCommandLine(c.commandLine.c_str(), &uninstaller, &installDir)) << c.commandLine;
        if (c.read) {
            EXPECT_EQ(c.uninstaller, (ULONG_PTR)uninstaller) << c.commandLine;
            EXPECT_EQ(c.installDir, (ULONG_PTR)installDir) << c.commandLine;
        }
    }
    EXPECT_EQ((DWORD)kRemoverExitWithoutHandles, RemoverMain("remover"));
}

// /D keeps the AutoRun commands of the user's registry out of the elevated interpreter. Wine's
// cmd runs no AutoRun commands at all, so only this text can show it here.
TEST(SelfRemovalScript, InterpreterRunsTheScriptWithoutAutoRunThenRemovesItsFolder)
{
    const std::string folder = SampleScriptFolder();
    const std::string script = folder + "\\" + kSelfRemovalScriptName;
    std::string expected = Formatted(kSelfRemovalCommandFormat, script.c_str(), folder.c_str());
    char buffer[1024];
    ASSERT_EQ(0, FormatSelfRemovalCommand(buffer, sizeof buffer, script.c_str(), folder.c_str()));
    EXPECT_EQ(expected, buffer);
    EXPECT_EQ(-1, FormatSelfRemovalCommand(buffer, expected.size(), script.c_str(), folder.c_str()));
    EXPECT_STREQ("", buffer);
}

// The folder made for the script, in a parent with spaces: made once, through the product's own
// folder code with the protected SYSTEM-and-Administrators descriptor; the script is written
// there, byte for byte, started, waits, and then the install directory, the script and its
// folder are all gone. An old, longer script in the user's temp folder is left as it was.
TEST(SelfRemovalRun, ScriptRemovesTheInstallDirectoryItselfAndItsFolder)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "self_removal");
    const std::string userTemp = "C:\\tests\\user temp with spaces\\";
    ASSERT_TRUE(MakeDirectories(userTemp.substr(0, userTemp.size() - 1)));
    UseTempFolder(userTemp);
    const std::string oldScript = userTemp + kSelfRemovalScriptName;
    ASSERT_TRUE(WriteWholeFile(oldScript, std::string(2000, 'O')));
    const std::string parent = "C:\\tests\\windows temp with spaces";
    ASSERT_TRUE(MakeDirectories(parent));
    const std::string installDir = "C:\\tests\\throwaway dir\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log", "Pellorin.log", "old.log\\kept.txt",
                                             "logs\\Tarveqmodsvc.log", ".config", kInstallLogFileName}));
    CheckedDir paths = PathsFor(installDir);
    gFolderCreationWatch = FolderCreationWatch();
    const FILETIME launched = SystemTimeNow();

    ASSERT_EQ(kSelfRemovalStarted, LaunchWatched(&journal, paths, parent));

    ASSERT_EQ(1u, gFolderCreationWatch.paths.size());
    const std::string folder = gFolderCreationWatch.paths[0];
    EXPECT_EQ(0u, folder.find(parent + "\\" + kSelfRemovalFolderPrefix + "-")) << folder;
    EXPECT_EQ("", gFolderCreationWatch.descriptorProblems[0]);
    EXPECT_EQ(std::vector<std::string>{folder}, ScriptFolders(parent));
    const std::string script = folder + "\\" + kSelfRemovalScriptName;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(script, &bytes));
    // The remover's line, with the handles this launch made inheritable.
    std::vector<std::string> lines = SplitLines(bytes);
    ASSERT_GE(lines.size(), 3u) << bytes;
    const std::string removerLine = lines[2];
    HANDLE uninstaller = NULL, handedDir = NULL;
    EXPECT_TRUE(ReadRemoverCommandLine(removerLine.c_str(), &uninstaller, &handedDir)) << removerLine;
    EXPECT_EQ(0u, removerLine.find("\"" + folder + "\\" + kSelfRemovalRemoverFileName + "\" ")) << removerLine;
    EXPECT_EQ(ExpectedScript(SystemFilePath(kSelfRemovalPauseFileName), removerLine, script, folder, "\r\n"),
              bytes);
    double goneAfterMs = WaitUntilScriptDone(installDir, parent, &launched);
    EXPECT_GE(goneAfterMs, 0) << "still there: " << ::testing::PrintToString(PathsThere(ScriptTargets(installDir, parent)));
    EXPECT_GE(goneAfterMs, kScriptWaitMs) << "the script did not wait";
    EXPECT_FALSE(DirectoryExists(folder)) << "the script's folder was left behind";
    EXPECT_TRUE(DirectoryExists("C:\\tests\\throwaway dir"));
    ASSERT_TRUE(ReadWholeFile(oldScript, &bytes));
    EXPECT_EQ(std::string(2000, 'O'), bytes) << "the user's own file was touched";
    EXPECT_FALSE(FileExists(log));
}

// The product's own place: one fresh folder in the Windows folder's Temp holding only the
// script and the remover, and afterwards nothing of any of them.
TEST(SelfRemovalRun, ScriptLivesInAFreshFolderOfTheWindowsTemp)
{
    const std::string installDir = "C:\\tests\\throwaway windows temp\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log"}));
    CheckedDir paths = PathsFor(installDir);
    ASSERT_TRUE(ScriptFolders(WindowsTempPath()).empty());

    ASSERT_EQ(kSelfRemovalStarted, Launch(JournalNowhere(), paths, &kSystemFreshFolderCalls));

    std::vector<std::string> folders = ScriptFolders(WindowsTempPath());
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ((std::vector<std::string>{kSelfRemovalRemoverFileName, kSelfRemovalScriptName}),
              ListInstallTree(folders[0]));
    EXPECT_GE(WaitUntilScriptDone(installDir, WindowsTempPath()), 0);
}

// An installed uninstaller is usually started from its own folder. A script that inherited that
// folder as its current directory could empty it but never remove it.
TEST(SelfRemovalRun, ScriptStartedFromInsideTheInstallDirectoryStillRemovesIt)
{
    const std::string installDir = "C:\\tests\\throwaway cwd\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log", "bin\\Pellorin.log"}));
    CheckedDir paths = PathsFor(installDir);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(installDir.c_str()));

    int launched = Launch(JournalNowhere(), paths, &kSystemFreshFolderCalls);
    SetCurrentDirectoryA(previous);  // as the uninstaller's own exit lets go of the folder

    ASSERT_EQ(kSelfRemovalStarted, launched);
    EXPECT_GE(WaitUntilScriptDone(installDir, WindowsTempPath()), 0);
}

TEST(SelfRemovalRun, ScriptDeletesItselfWhenTheInstallDirectoryIsGone)
{
    CheckedDir paths = PathsFor("C:\\tests\\never_installed\\TARVEQ");

    ASSERT_EQ(kSelfRemovalStarted, Launch(JournalNowhere(), paths, &kSystemFreshFolderCalls));

    std::vector<std::string> folders = ScriptFolders(WindowsTempPath());
    ASSERT_EQ(1u, folders.size());
    EXPECT_TRUE(FileExists(folders[0] + "\\" + kSelfRemovalScriptName));
    EXPECT_GE(WaitUntilScriptDone("C:\\tests\\never_installed\\TARVEQ", WindowsTempPath()), 0);
}

// Every failure to make the script's folder is recorded with the system's error and returns
// kSelfRemovalNoFolder; a folder made before a later failure is removed again. Nothing is
// left but what was planted, and the user's temp folder gets nothing either.
TEST(SelfRemovalRun, EachFailureIsRecordedWithItsErrorAndLeavesNothing)
{
    const std::string userTemp = "C:\\tests\\temp fail\\";
    ASSERT_TRUE(MakeDirectories(userTemp.substr(0, userTemp.size() - 1)));
    UseTempFolder(userTemp);
    CheckedDir paths = PathsFor("C:\\tests\\throwaway\\TARVEQ");
    // Long enough that the folder's name fits in 260 bytes, but not the script's name in it.
    const std::string tightParent = "C:\\tests\\" + std::string(195, 'p');
    ASSERT_TRUE(MakeDirectories(tightParent));
    const std::string takenParent = "C:\\tests\\taken";
    ASSERT_TRUE(MakeDirectories(takenParent));
    enum Named { kParentNamed, kFolderNamed };
    const struct {
        const char* label;
        std::string parent;
        int plantFolders;
        DWORD refuseWith;
        size_t calls;  // creation attempts the product makes
        int result;
        const char* record;
        Named named;  // what the record names: the parent, or the folder the product made
        DWORD error;
    } cases[] = {
        {"folder name does not fit", "C:\\" + std::string(250, 't'), 0, 0, 0, kSelfRemovalNoFolder,
         kSelfRemovalNoFolderRecord, kParentNamed, ERROR_FILENAME_EXCED_RANGE},
        {"script name does not fit in the folder", tightParent, 0, 0, 1, kSelfRemovalNotWritten,
         kSelfRemovalNotWrittenRecord, kFolderNamed, ERROR_FILENAME_EXCED_RANGE},
        {"parent folder missing", "C:\\tests\\no such parent", 0, 0, 1, kSelfRemovalNoFolder,
         kSelfRemovalNoFolderRecord, kParentNamed, ERROR_PATH_NOT_FOUND},
        {"folder creation refused", "C:\\tests", 0, ERROR_ACCESS_DENIED, 1, kSelfRemovalNoFolder,
         kSelfRemovalNoFolderRecord, kParentNamed, ERROR_ACCESS_DENIED},
        {"every fresh name already taken", takenParent, 16, 0, 16, kSelfRemovalNoFolder,
         kSelfRemovalNoFolderRecord, kParentNamed, ERROR_ALREADY_EXISTS},
    };
    for (const auto& c : cases) {
        RunJournal journal;
        std::string log = LogPathForTest(&journal, "self_removal_fail");
        gFolderCreationWatch = FolderCreationWatch();
        gFolderCreationWatch.plantFolders = c.plantFolders;
        gFolderCreationWatch.refuseWith = c.refuseWith;
        EXPECT_EQ(c.result, LaunchWatched(&journal, paths, c.parent)) << c.label;
        ASSERT_EQ(c.calls, gFolderCreationWatch.paths.size()) << c.label;
        const std::string named = c.named == kParentNamed ? c.parent : gFolderCreationWatch.paths[0];
        EXPECT_EQ(std::vector<std::string>{Formatted(c.record, named.c_str(), c.error)}, LogRecordTexts(log))
            << c.label;
        for (const std::string& folder : ScriptFolders(c.parent))
            EXPECT_EQ(std::vector<std::string>{"planted.txt"}, ListInstallTree(folder))
                << c.label << ": " << folder << " was made or changed by the product";
        EXPECT_EQ(size_t(c.plantFolders), ScriptFolders(c.parent).size()) << c.label;
    }
    EXPECT_FALSE(FileExists(userTemp + kSelfRemovalScriptName));
}

// A script that cannot be written in its fresh folder (a folder is in the way of its name) is
// recorded with the error, and nothing is started.
TEST(SelfRemovalRun, ScriptThatCannotBeWrittenIsRecordedWithItsError)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "self_removal_unwritable");
    const std::string parent = "C:\\tests\\blocked parent";
    ASSERT_TRUE(MakeDirectories(parent));
    const std::string installDir = "C:\\tests\\throwaway blocked\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log"}));
    CheckedDir paths = PathsFor(installDir);
    gFolderCreationWatch = FolderCreationWatch();
    gFolderCreationWatch.plantInside = kSelfRemovalScriptName;

    EXPECT_EQ(kSelfRemovalNotWritten, LaunchWatched(&journal, paths, parent));

    ASSERT_EQ(1u, gFolderCreationWatch.paths.size());
    const std::string script = gFolderCreationWatch.paths[0] + "\\" + kSelfRemovalScriptName;
    EXPECT_EQ(std::vector<std::string>{Formatted(kSelfRemovalNotWrittenRecord, script.c_str(),
                                                 (DWORD)ERROR_ACCESS_DENIED)},
              LogRecordTexts(log));
    // No script was written, so none can run: the planted entry is still what stands there.
    EXPECT_TRUE(DirectoryExists(script)) << "something else stands where the script would be";
    EXPECT_TRUE(DirectoryExists(installDir));
}

// Without the command interpreter the script cannot start: the failure is recorded with the
// error, and the script and its folder are deleted again.
TEST(SelfRemovalNoInterpreter, ScriptThatCannotStartIsRecordedAndDeleted)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "self_removal_no_cmd");
    std::string cmd = SystemFilePath(kSelfRemovalInterpreterFileName), moved = SystemFilePath("cmd_moved.exe");
    ASSERT_TRUE(MoveFileA(cmd.c_str(), moved.c_str()));
    CheckedDir paths = PathsFor("C:\\tests\\throwaway3\\TARVEQ");
    gFolderCreationWatch = FolderCreationWatch();

    int result = LaunchWatched(&journal, paths, WindowsTempPath());
    MoveFileA(moved.c_str(), cmd.c_str());

    EXPECT_EQ(kSelfRemovalNotStarted, result);
    ASSERT_EQ(1u, gFolderCreationWatch.paths.size());
    const std::string script = gFolderCreationWatch.paths[0] + "\\" + kSelfRemovalScriptName;
    EXPECT_EQ(std::vector<std::string>{Formatted(kSelfRemovalNotStartedRecord, script.c_str(),
                                                 (DWORD)ERROR_FILE_NOT_FOUND)},
              LogRecordTexts(log));
    EXPECT_TRUE(ScriptFolders(WindowsTempPath()).empty());
}

// A hostile "uninstall_temp.bat" that a program of the same user made in the user's temp folder
// beforehand and holds open: never run, never touched, and the install directory still goes.
TEST(SelfRemovalSafety, HostileScriptInTheUserTempIsNeverRun)
{
    const std::string userTemp = "C:\\tests\\user temp\\";
    ASSERT_TRUE(MakeDirectories(userTemp.substr(0, userTemp.size() - 1)));
    UseTempFolder(userTemp);
    const std::string planted = userTemp + kSelfRemovalScriptName;
    ASSERT_TRUE(WriteWholeFile(planted, HostileScript()));
    HANDLE held = CreateFileA(planted.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    DeleteFileA(kHostileScriptMarker);
    const std::string installDir = "C:\\tests\\throwaway hostile\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log"}));
    CheckedDir paths = PathsFor(installDir);

    ASSERT_EQ(kSelfRemovalStarted, Launch(JournalNowhere(), paths, &kSystemFreshFolderCalls));
    double gone = WaitUntilScriptDone(installDir, WindowsTempPath());
    CloseHandle(held);

    EXPECT_GE(gone, 0);
    EXPECT_FALSE(FileExists(kHostileScriptMarker)) << "the planted script ran";
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(planted, &bytes));
    EXPECT_EQ(HostileScript(), bytes);
}

// Every user may create files in the Windows Temp folder, and the interpreter looks for
// "timeout" in its current directory before the path (Wine's cmd as Windows' does: started in
// the Windows Temp folder, it runs a timeout.bat planted there). The script is therefore started
// in the system directory, and programs planted in either temp folder never run.
TEST(SelfRemovalSafety, ProgramsPlantedInTheTempFoldersAreNeverRun)
{
    const std::string userTemp = "C:\\tests\\user temp 2\\";
    ASSERT_TRUE(MakeDirectories(userTemp.substr(0, userTemp.size() - 1)));
    UseTempFolder(userTemp);
    std::vector<std::string> planted;
    for (const std::string& folder : {WindowsTempPath() + "\\", userTemp})
        for (const char* name : {"timeout.bat", "timeout.cmd"}) {
            planted.push_back(folder + name);
            ASSERT_TRUE(WriteWholeFile(planted.back(), HostileScript()));
        }
    DeleteFileA(kHostileScriptMarker);
    const std::string installDir = "C:\\tests\\throwaway planted\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log"}));
    CheckedDir paths = PathsFor(installDir);
    const FILETIME launched = SystemTimeNow();

    ASSERT_EQ(kSelfRemovalStarted, Launch(JournalNowhere(), paths, &kSystemFreshFolderCalls));
    double goneAfterMs = WaitUntilScriptDone(installDir, WindowsTempPath(), &launched);
    EXPECT_GE(goneAfterMs, 0);
    EXPECT_GE(goneAfterMs, kScriptWaitMs) << "the system's timeout did not wait";

    EXPECT_FALSE(FileExists(kHostileScriptMarker)) << "a planted program ran";
    for (const std::string& path : planted) DeleteFileA(path.c_str());
}

// An elevated process gets the user's PATH and PATHEXT from the user's profile
// (HKCU\\Environment, which the user's unelevated programs may write: a user PATHEXT replaces
// the system's, a user PATH is appended to it). With a folder of the user's on the PATH holding
// programs named timeout, and PATHEXT set so that a search would find each of them first, none
// ever runs: the script names the system's timeout.exe by its full path, which still waits.
// (Wine builds a child's environment from its parent's, so the script gets it from here.)
TEST(SelfRemovalSafety, UserPathAndPathextNeverPickTheTimeout)
{
    const std::string folder = "C:\\tests\\user tools";
    ASSERT_TRUE(MakeDirectories(folder));
    const std::string batch = std::string("@echo off\r\necho %~f0>>\"") + kPlantedMarker + "\"\r\n";
    ASSERT_TRUE(WriteWholeFile(folder + "\\timeout.bat", batch));
    ASSERT_TRUE(WriteWholeFile(folder + "\\timeout.cmd", batch));
    ASSERT_TRUE(CopyFileA(FixturePath("planted\\planted_program.exe").c_str(),
                          (folder + "\\timeout.com").c_str(), FALSE));
    const std::string path = EnvironmentValue("PATH"), pathext = EnvironmentValue("PATHEXT");
    ASSERT_FALSE(path.empty());
    for (const char* userPathext : {".BAT", ".CMD", ".COM"}) {
        SCOPED_TRACE(std::string("PATHEXT=") + userPathext);
        DeleteFileA(kPlantedMarker);
        const std::string installDir = "C:\\tests\\throwaway path\\TARVEQ";
        ASSERT_TRUE(MakeInstallTree(installDir, {"x.log"}));
        CheckedDir paths = PathsFor(installDir);
        SetEnvironmentVariableA("PATH", (path + ";" + folder).c_str());
        SetEnvironmentVariableA("PATHEXT", userPathext);

        const FILETIME launchedAt = SystemTimeNow();
        int launched = Launch(JournalNowhere(), paths, &kSystemFreshFolderCalls);
        SetEnvironmentVariableA("PATH", path.c_str());
        SetEnvironmentVariableA("PATHEXT", pathext.empty() ? NULL : pathext.c_str());

        ASSERT_EQ(kSelfRemovalStarted, launched);
        double goneAfterMs = WaitUntilScriptDone(installDir, WindowsTempPath(), &launchedAt);
        EXPECT_GE(goneAfterMs, 0);
        EXPECT_GE(goneAfterMs, kScriptWaitMs) << "the system's timeout did not wait";
        std::string ran;
        EXPECT_FALSE(ReadWholeFile(kPlantedMarker, &ran)) << "a planted program ran: " << ran;
    }
}

// A name the product picks that another program takes first (a folder or a file, made just
// before the product's own call) is never used: the script goes into the next fresh name, and
// the planted folder is left as it was.
TEST(SelfRemovalSafety, NameTakenFirstIsNeverUsed)
{
    const std::string parent = "C:\\tests\\race parent";
    ASSERT_TRUE(MakeDirectories(parent));
    const std::string installDir = "C:\\tests\\throwaway race\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log"}));
    CheckedDir paths = PathsFor(installDir);
    gFolderCreationWatch = FolderCreationWatch();
    gFolderCreationWatch.plantFolders = 1;
    gFolderCreationWatch.plantFiles = 1;

    ASSERT_EQ(kSelfRemovalStarted, LaunchWatched(JournalNowhere(), paths, parent));

    const std::vector<std::string> tried = gFolderCreationWatch.paths;
    ASSERT_EQ(3u, tried.size());
    EXPECT_NE(tried[0], tried[2]);
    EXPECT_NE(tried[1], tried[2]);
    EXPECT_TRUE(FileExists(tried[2] + "\\" + kSelfRemovalScriptName));
    EXPECT_GE(WaitUntilGone({installDir, tried[2]}, kGoneBoundMs), 0);
    EXPECT_EQ(std::vector<std::string>{"planted.txt"}, ListInstallTree(tried[0]));
    EXPECT_TRUE(FileExists(tried[1]));
}
