// What an unelevated program of the same user can do to the elevated run: plant, rewrite and
// hold open an "uninstall_temp.bat" in the user's temp folder; set the user's PATH and PATHEXT
// to find programs of its own; drop a comctl32.dll, a cryptbase.dll, or tools of the system's
// names, beside a copy of the uninstaller and in the folder it is started from; make the install
// directory, or the programs folder above it, a link; name entries in the tree so that their
// best-fit ANSI forms lead out of it. The run never runs or loads what was planted, never empties
// what a link or a name points to, writes no record through a link, and the machine is still
// uninstalled.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/self_removal.h"
#include "install_tree.h"
#include "machine_checks.h"
#include "child_process.h"
#include "hostile_script.h"
#include "planted_marker.h"
#include "processes.h"
#include "published_texts.h"
#include "run_records.h"
#include "scenario.h"
#include "test_support.h"
#include "tool_calls.h"
#include "ui/progress_window.h"
#include "window_checks.h"
#include "machine_policy.h"

namespace {

std::string UserTempScript()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + published::kSelfRemovalScriptName;
}

// Sets an environment variable of this process, which the run it starts inherits, for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name), old_(EnvironmentValue(name))
    {
        had_ = GetEnvironmentVariableA(name, NULL, 0) > 0;
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : NULL); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// What the planted programs and DLLs left: "" when none of them ran.
std::string PlantedMarkerText()
{
    std::string text;
    ReadWholeFile(kPlantedMarker, &text);
    return text;
}

}  // namespace

// Each scenario changes its machine for good: a prefix of its own for each. The x86_64 build
// withstands the same hostile user (on:x86_64); the 32-bit Windows has its own Temp and folders.
MACHINE_POLICY("Faults", "prefix:own");
MACHINE_POLICY("Faults.HostileScriptInTheUserTemp", "on:wow64 on:win32");

// Planted beforehand and held open: the install directory still goes, with nothing of the real
// script or its folder left.
TEST(Faults, HostileScriptInTheUserTemp)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    DeleteFileA(kHostileScriptMarker);
    const std::string planted = UserTempScript();
    ASSERT_TRUE(WriteWholeFile(planted, HostileScript()));
    HANDLE held = HoldFile(planted, FILE_SHARE_READ | FILE_SHARE_WRITE);

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectSelfRemoval(run);
    CloseHandle(held);

    EXPECT_FALSE(FileExists(kHostileScriptMarker)) << "the planted script ran";
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(planted, &bytes));
    EXPECT_EQ(HostileScript(), bytes) << "the planted script was touched";
    EXPECT_EQ(0, CountSelfRemovalFolders());
    ExpectPackageGone(ReadMachineState());
}

// Rewritten, extended and held open through the whole run: whatever moment the run writes or
// starts its script, the hostile one never runs. (The fixture races only the user's temp folder;
// the script's own folder keeps it out by its DACL, which Wine does not enforce, so that part
// can only be shown on Windows.)
TEST(Faults, UserTempScriptRewrittenThroughTheRun)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    DeleteFileA(kHostileScriptMarker);
    const std::string report = "C:\\tests\\temp_rewriter.txt";
    DeleteFileA(report.c_str());
    HANDLE stop = CreateEventA(NULL, TRUE, FALSE, "TempRewriterStop");
    ChildProcess rewriter("the temp rewriter");
    ChildStart how;
    how.commandLine = "\"" + FixturePath("temp_rewriter.exe") + "\" --marker " + kHostileScriptMarker + " --report " + report;
    how.currentDirectory = kSystemDir;
    how.readyEvent = "TempRewriterReady";
    how.reportPath = report;
    ASSERT_TRUE(rewriter.Start(how)) << rewriter.Describe();

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectSelfRemoval(run);
    SetEvent(stop);
    EXPECT_TRUE(rewriter.WaitForEnd(60000)) << rewriter.Describe();
    CloseHandle(stop);

    std::string rewrites;
    ASSERT_TRUE(ReadWholeFile(report, &rewrites));
    EXPECT_GT(atol(rewrites.c_str() + strlen("rewrites=")), 10) << "the rewriter hardly ran: " << rewrites;
    EXPECT_FALSE(FileExists(kHostileScriptMarker)) << "a rewritten script ran";
    ExpectPackageGone(ReadMachineState());
}

MACHINE_POLICY("Faults.UserPathAndPathextChangeNothing", "on:wow64 on:x86_64");

// An elevated process gets the user's environment from the user's profile: HKCU\\Environment,
// which the user's unelevated programs may write, replaces PATHEXT and is appended to PATH.
// With PATHEXT=.BAT and a folder of the user's on the PATH holding timeout.bat, timeout.cmd and
// timeout.com, none of them runs, the system's timeout still waits, and the install directory
// goes. (Wine builds a child's environment from its parent's, so the run gets it from here.)
TEST(Faults, UserPathAndPathextChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::string folder = "C:\\tests\\user tools";
    ASSERT_TRUE(MakeDirectories(folder));
    const std::string batch = std::string("@echo off\r\necho %~f0>>\"") + kPlantedMarker + "\"\r\n";
    ASSERT_TRUE(WriteWholeFile(folder + "\\timeout.bat", batch));
    ASSERT_TRUE(WriteWholeFile(folder + "\\timeout.cmd", batch));
    ASSERT_TRUE(CopyFileA(FixturePath("planted\\planted_program.exe").c_str(), (folder + "\\timeout.com").c_str(),
                          FALSE));
    DeleteFileA(kPlantedMarker);

    UninstallRun run;
    {
        ScopedVariable path("PATH", EnvironmentValue("PATH") + ";" + folder);
        ScopedVariable pathext("PATHEXT", ".BAT");
        run = RunInstalled("", kSystemDir);
    }
    ExpectCleanExit(run);
    ExpectMachineUninstalled(run);
    EXPECT_EQ("", PlantedMarkerText()) << "a planted timeout ran";
}

MACHINE_POLICY("Faults.PlantedComctl32BesideTheUninstaller", "on:wow64 on:x86_64");

// A copy of the uninstaller run from a folder the user can write (a Downloads folder), beside a
// comctl32.dll a program of the user's dropped there, loaded native-first as Windows loads any
// DLL that is no KnownDLL: the planted DLL never loads, and the window still shows its bar,
// filled to the end. Wine looks in the program's folder only for a DLL overridden native-first
// (comctl32=n,b); the override is the uninstaller's own, in Wine's AppDefaults key, since Wine
// reads WINEDLLOVERRIDES from the environment it was started in, not from the one a Windows
// parent hands its child.
TEST(Faults, PlantedComctl32BesideTheUninstaller)
{
    const std::string downloads = "C:\\tests\\user downloads";
    ASSERT_TRUE(MakeDirectories(downloads));
    const std::string copy = downloads + "\\uninstall.exe";
    ASSERT_TRUE(CopyFileA(UninstallerPath().c_str(), copy.c_str(), FALSE));
    const std::string planted = UninstallerFixturePath("planted\\comctl32.dll");
    ASSERT_TRUE(CopyFileA(planted.c_str(), (downloads + "\\comctl32.dll").c_str(), FALSE)) << planted;
    DeleteFileA(kPlantedMarker);
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(StartWatch(watch, {}));

    const char* overrides = "Software\\Wine\\AppDefaults\\uninstall.exe\\DllOverrides";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, overrides, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    const char nativeFirst[] = "native,builtin";
    RegSetValueExA(key, "comctl32", 0, REG_SZ, (const BYTE*)nativeFirst, sizeof nativeFirst);
    RegCloseKey(key);

    UninstallRun run = RunInstalledUninstaller(copy, "", kSystemDir, 60000);
    RegDeleteKeyA(HKEY_CURRENT_USER, overrides);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = FinishWatch(watch);
    EXPECT_EQ("", PlantedMarkerText()) << "the planted comctl32.dll was loaded";
    ExpectBarRanThrough(events);
    WatchShot full = FindShot(events, "shot_100.bmp");
    ASSERT_TRUE(full.saved) << WatchTrace(events);
    EXPECT_EQ(kProgressBarFull, full.percent);
    EXPECT_GT(BarReach(std::string(kWatchFolder) + "\\shot_100.bmp"), 0.93) << "no full bar in the last shot";
    ExpectSelfRemoval(run);
}

// advapi32 forwards RtlGenRandom to cryptbase.dll as on Windows, both bitnesses, set up by the
// host.
MACHINE_POLICY("Faults.PlantedCryptbaseBesideTheUninstaller",
               "on:wow64 on:x86_64 setup:cryptbase-forwarder");

// A copy of the uninstaller in a user's folder beside a cryptbase.dll a program of the user's
// dropped there, on a machine whose advapi32 forwards RtlGenRandom (SystemFunction036) to
// cryptbase.dll as Windows does since Windows 7 (tests/fixtures/cryptbase_forwarder, set up by
// the host for the image name uninstall.exe only: Wine implements the function in advapi32, and
// its rpcrt4 there takes the function from Wine's own copy, as Windows' DLLs never go through
// the forwarder).
// The loader resolves such a forwarder while it binds the imports, program folder first, so an
// import of it would load the planted DLL before the run's first line: the planted DLL never
// loads, and the run ends as usual. First the machine itself: a probe that imports the function,
// run as uninstall.exe beside the planted DLL, does load it, so the run's outcome is not that
// of a machine that does not forward.
TEST(Faults, PlantedCryptbaseBesideTheUninstaller)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::string planted = UninstallerFixturePath("planted\\cryptbase.dll");
    const std::string probeFolder = "C:\\tests\\probe downloads";
    const std::string downloads = "C:\\tests\\user downloads";
    for (const std::string& folder : {probeFolder, downloads}) {
        ASSERT_TRUE(MakeDirectories(folder));
        ASSERT_TRUE(CopyFileA(planted.c_str(), (folder + "\\cryptbase.dll").c_str(), FALSE)) << planted;
    }
    const std::string probe = UninstallerFixturePath("random_import_probe.exe");
    ASSERT_TRUE(CopyFileA(probe.c_str(), (probeFolder + "\\uninstall.exe").c_str(), FALSE)) << probe;
    const std::string copy = downloads + "\\uninstall.exe";
    ASSERT_TRUE(CopyFileA(UninstallerPath().c_str(), copy.c_str(), FALSE));

    const char* overrides = "Software\\Wine\\AppDefaults\\uninstall.exe\\DllOverrides";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, overrides, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    const char native[] = "native";
    for (const char* dll : {"advapi32", "rpcrt4"})
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, dll, 0, REG_SZ, (const BYTE*)native, sizeof native)) << dll;

    DeleteFileA(kPlantedMarker);
    ChildStart how;
    how.commandLine = "\"" + probeFolder + "\\uninstall.exe\"";
    how.currentDirectory = kSystemDir;
    ChildProcess probeRun = RunChild("the forwarder probe", how, kUninstallRunBoundMs);
    const std::string probeMarker = PlantedMarkerText();
    DeleteFileA(kPlantedMarker);
    UninstallRun run;
    if (probeRun.EndedWith(0)) run = RunInstalledUninstaller(copy, "", kSystemDir, kUninstallRunBoundMs);
    for (const char* dll : {"advapi32", "rpcrt4"}) RegDeleteValueA(key, dll);
    RegCloseKey(key);

    ASSERT_TRUE(probeRun.EndedWith(0)) << probeRun.Describe();
    ASSERT_NE(std::string::npos, probeMarker.find(probeFolder + "\\cryptbase.dll"))
        << "the machine does not forward SystemFunction036 to a cryptbase.dll beside the program; marker: "
        << probeMarker;
    ExpectCleanExit(run);
    EXPECT_EQ("", PlantedMarkerText()) << "the planted cryptbase.dll was loaded";
    ExpectMachineUninstalled(run);
}

// The host makes the install directory a link before the run.
MACHINE_POLICY("Faults.InstallDirectoryThatIsALink", "on:wow64 on:x86_64 setup:install-dir-link");

// The install directory is a link (the host made it, as tests/core/make_links.sh --install-dir
// does: Wine 8 cannot) to a folder of someone else's, as any user may make it where Windows is
// not on drive C, so that the fixed path is free. The clean-up does not walk it, and at the exit
// everything it points to is as it was. The log, whose place is the install directory, is not
// written through the link either: its records, the refusal among them, are lost, as records
// are while the install directory does not exist. Nothing looks the path up again after the
// exit, so what the link points to is still whole once the script has ended.
TEST(Faults, InstallDirectoryThatIsALink)
{
    const std::string& dir = Places().installDir;
    const std::string target = "C:\\links\\outside";
    DWORD attributes = GetFileAttributesA(dir.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << dir << " is no link";
    const std::vector<std::string> before = ListInstallTree(target);
    ASSERT_FALSE(before.empty());

    UninstallRun run = RunOutsideTheInstallDir();
    std::vector<std::string> atExit = ListInstallTree(target);
    std::string keep, keep2;
    ReadWholeFile(target + "\\keep.txt", &keep);
    ReadWholeFile(target + "\\sub\\keep2.txt", &keep2);
    ExpectCleanExit(run);

    EXPECT_EQ(before, atExit) << "the clean-up walked the link, or a record landed there";
    EXPECT_EQ("outside\n", keep);
    EXPECT_EQ("outside too\n", keep2);
    EXPECT_EQ("", run.log) << "records written through the link";
    std::vector<std::string> scriptFolders = {WindowsTempPath() + "\\" + kSelfRemovalFolderPrefix + "-*"};
    EXPECT_GE(WaitUntilGone(scriptFolders, kSelfRemovalBoundMs, &run.exitTime), 0) << "the script did not end";
    EXPECT_EQ(before, ListInstallTree(target)) << "removed through the link after the exit";
}

MACHINE_POLICY("Faults.BestFitNamesInTheInstallDirectory", "on:wow64 on:x86_64");

// Folders and a file in the installed tree whose names' best-fit ANSI forms climb out of it to
// C:\tests\victim and C:\tests\victim2 (U+FF3C and U+2216 become "\\"), as anyone who may
// create a folder in the tree can name them. The clean-up deletes them as the entries they are:
// the trees outside stay whole, and the install directory goes as usual.
TEST(Faults, BestFitNamesInTheInstallDirectory)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::string victim = "C:\\tests\\victim", victim2 = "C:\\tests\\victim2";
    RemoveTestTree(victim);
    RemoveTestTree(victim2);
    ASSERT_TRUE(MakeVictimTree(victim));
    ASSERT_TRUE(MakeVictimTree(victim2));
    const std::string& dir = Places().installDir;  // two folders below C:\, on either Windows
    const std::wstring wideDir(dir.begin(), dir.end());
    const std::wstring folders[] = {L"x\uFF3C..\uFF3C..\uFF3C..\uFF3Ctests\uFF3Cvictim",
                                    L"y\u2216..\u2216..\u2216..\u2216tests\u2216victim2"};
    for (const std::wstring& folder : folders) {
        ASSERT_TRUE(CreateDirectoryW((wideDir + L"\\" + folder).c_str(), NULL));
        HANDLE inner = CreateFileW((wideDir + L"\\" + folder + L"\\inner.txt").c_str(), GENERIC_WRITE, 0, NULL,
                                   CREATE_NEW, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, inner);
        CloseHandle(inner);
    }
    const std::wstring file = wideDir + L"\\f\uFF3C..\uFF3C..\uFF3C..\uFF3Ctests\uFF3Cvictim\uFF3Ckeep.txt";
    HANDLE planted = CreateFileW(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, planted);
    CloseHandle(planted);

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    EXPECT_EQ("", VictimTreeProblem(victim)) << "at the exit";
    EXPECT_EQ("", VictimTreeProblem(victim2)) << "at the exit";
    ExpectMachineUninstalled(run);
    EXPECT_EQ("", VictimTreeProblem(victim)) << "after the script";
    EXPECT_EQ("", VictimTreeProblem(victim2)) << "after the script";
}

// The host makes the programs folder above the install directory a link before the run.
MACHINE_POLICY("Faults.ProgramsFolderThatIsALink",
               "on:wow64 on:x86_64 on:win32 setup:programs-folder-link");

// The programs folder that holds the install directory (C:\Program Files (x86), on 32-bit
// Windows C:\Program Files) is a link the host made (tests/core/make_links.sh --programs-folder)
// to C:\links\programs, as a user may make it where Windows is not on drive C, and the package
// was installed through it. The install directory is then no link itself, but not the folder its
// path names: the clean-up does not walk it and no record lands there, and nothing removes it
// after the exit either: every file there is still there once the script has ended.
TEST(Faults, ProgramsFolderThatIsALink)
{
    const std::string& dir = Places().installDir;
    const std::string programs = dir.substr(0, dir.rfind('\\'));
    const std::string target = "C:\\links\\programs" + dir.substr(programs.size());
    DWORD attributes = GetFileAttributesA(programs.c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "prefix set-up did not run";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << programs << " is no link";
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::vector<std::string> before = ListInstallTree(target);
    ASSERT_FALSE(before.empty()) << "the machine was not installed through the link";
    std::string logBefore;
    ReadWholeFile(target + "\\" + published::kInstallLogFileName, &logBefore);

    UninstallRun run = RunOutsideTheInstallDir();
    std::vector<std::string> atExit = ListInstallTree(target);
    std::string logAtExit;
    ReadWholeFile(target + "\\" + published::kInstallLogFileName, &logAtExit);
    ExpectCleanExit(run);

    EXPECT_EQ(before, atExit) << "the clean-up walked the install directory through the link";
    EXPECT_EQ(logBefore, logAtExit) << "records landed there";
    std::vector<std::string> scriptFolders = {WindowsTempPath() + "\\" + kSelfRemovalFolderPrefix + "-*"};
    EXPECT_GE(WaitUntilGone(scriptFolders, kSelfRemovalBoundMs, &run.exitTime), 0) << "the script did not end";
    EXPECT_EQ(before, ListInstallTree(target)) << "removed through the link after the exit";
    std::string logAfter;
    ReadWholeFile(target + "\\" + published::kInstallLogFileName, &logAfter);
    EXPECT_EQ(logBefore, logAfter);
}

// The host swaps the programs folder for a link once the test says so.
MACHINE_POLICY("Faults.ProgramsFolderSwappedAfterTheExit",
               "on:wow64 on:x86_64 on:win32 setup:programs-folder-swap");

// After the exit, during the script's pause, the programs folder above the install directory is
// moved away and a link to a throwaway tree with a TARVEQ folder of its own put in its place
// (tests/core/make_links.sh --programs-folder-swap), as a user who may rename that folder can,
// after every check the run made. What is left of the install directory goes through the
// folder the clean-up checked, never by its path: the throwaway tree is whole afterwards. On
// Windows the install directory itself, now in the moved folder, goes too; Wine 8 deletes a
// file marked for deletion only while the path it was opened by still leads to it, so there it
// stays, and only the throwaway tree can be checked.
TEST(Faults, ProgramsFolderSwappedAfterTheExit)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::string decoy = "C:\\links\\programs_decoy\\" + std::string(published::kInstallDirName);
    const std::vector<std::string> decoyBefore = ListInstallTree(decoy);
    ASSERT_EQ((std::vector<std::string>{"admin_data.txt", "audit.log", "sub\\", "sub\\x.txt"}), decoyBefore)
        << "prefix set-up did not run";

    // The script's pause (the test machine's timeout) lasts until the swap is done.
    SetEnvironmentVariableA("UNINSTALL_TIMEOUT_HOLD_UNTIL", "C:\\links\\programs_swap_done");
    UninstallRun run = RunInstalled("", kSystemDir);
    SetEnvironmentVariableA("UNINSTALL_TIMEOUT_HOLD_UNTIL", NULL);
    ExpectCleanExit(run);
    ASSERT_TRUE(WriteWholeFile("C:\\links\\programs_swap_go", ""));
    bool swapped = false;
    for (int look = 0; look < 200 && !swapped; ++look) {
        swapped = FileExists("C:\\links\\programs_swap_done");
        if (!swapped) Sleep(25);
    }
    ASSERT_TRUE(swapped) << "the host's watcher never swapped the programs folder";
    double sinceExitMs = MsBetween(run.exitTime, SystemTimeNow());
    // Else the removal had already ended, and the swap tested nothing.
    ASSERT_TRUE(DirectoryExists("C:\\links\\programs_moved\\" + std::string(published::kInstallDirName)))
        << "the install directory was gone before the swap, " << sinceExitMs << " ms after the exit";

    std::vector<std::string> scriptFolders = {WindowsTempPath() + "\\" + kSelfRemovalFolderPrefix + "-*"};
    EXPECT_GE(WaitUntilGone(scriptFolders, kSelfRemovalBoundMs, &run.exitTime), 0) << "the script did not end";
    EXPECT_EQ(decoyBefore, ListInstallTree(decoy))
        << "removed through the swapped-in link (swapped " << sinceExitMs << " ms after the exit)";
    std::string text;
    EXPECT_TRUE(ReadWholeFile(decoy + "\\audit.log", &text) && text == "audit\n");
}

MACHINE_POLICY("Faults.PlantedToolsBesideTheUninstallerAndInItsCurrentFolder",
               "on:wow64 on:x86_64");

// A copy of the uninstaller in a folder of the user's, started from another folder of the user's,
// with a cmd.exe, sc.exe and taskkill.exe of the user's (the marker-writing program) planted in
// both: none of them runs, the run ends as usual and uninstalls the machine, and every shutdown
// tool starts in the system directory, not in the folder the run was started from. The plants
// are loaded native-first (Wine prefers its builtin programs to a file of the same name,
// Windows runs whatever file a search finds), so that any search that reached them would run
// them. Only taskkill here is a recording stand-in: sc is Wine's own.
TEST(Faults, PlantedToolsBesideTheUninstallerAndInItsCurrentFolder)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    const std::string downloads = "C:\\tests\\user downloads";
    const std::string current = "C:\\tests\\user current";
    const std::string copy = downloads + "\\uninstall.exe";
    ASSERT_TRUE(MakeDirectories(downloads));
    ASSERT_TRUE(MakeDirectories(current));
    ASSERT_TRUE(CopyFileA(UninstallerPath().c_str(), copy.c_str(), FALSE));
    const std::string plant = UninstallerFixturePath("planted\\planted_program.exe");
    const char* const tools[] = {"cmd.exe", "sc.exe", "taskkill.exe"};
    for (const std::string& folder : {downloads, current})
        for (const char* tool : tools)
            ASSERT_TRUE(CopyFileA(plant.c_str(), (folder + "\\" + tool).c_str(), FALSE)) << folder << "\\" << tool;
    const char* overrides = "Software\\Wine\\DllOverrides";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, overrides, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    const char nativeFirst[] = "native,builtin";
    for (const char* tool : tools) RegSetValueExA(key, tool, 0, REG_SZ, (const BYTE*)nativeFirst, sizeof nativeFirst);
    DeleteFileA(kPlantedMarker);
    DeleteFileA(kToolCallsPath);

    UninstallRun run = RunInstalledUninstaller(copy, "", current, kUninstallRunBoundMs);
    ExpectCleanExit(run);
    ExpectMachineUninstalled(run);
    for (const char* tool : tools) RegDeleteValueA(key, tool);
    RegCloseKey(key);

    EXPECT_EQ("", PlantedMarkerText()) << "a planted tool ran";
    std::vector<RecordedToolCall> calls = RecordedToolCalls();
    EXPECT_EQ(3u, calls.size()) << "the three taskkill commands";
    for (const RecordedToolCall& call : calls)
        EXPECT_EQ(0, _stricmp(kSystemDir, call.currentDirectory.c_str()))
            << call.commandLine << " started in " << call.currentDirectory;
}
