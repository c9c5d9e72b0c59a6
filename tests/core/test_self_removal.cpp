// The self-removal script: its bytes, and its real run by Wine's cmd (with the stand-in timeout)
// on throwaway folders of the test machine. No folder here holds a link: Wine's rd follows links.
#include <gtest/gtest.h>

#include <string>

#include "core/install_paths.h"
#include "core/self_removal.h"
#include "install_tree.h"
#include "test_support.h"

namespace {

std::string ExpectedScript(const std::string& installDir, const std::string& scriptPath,
                           const char* lineEnd)
{
    return std::string("@echo off") + lineEnd + "timeout /t 2 /nobreak >nul 2>nul" + lineEnd +
           "rd /S /Q \"" + installDir + "\"" + lineEnd + "del /F /Q \"" + scriptPath +
           "\" >nul 2>nul" + lineEnd;
}

void UseTempFolder(const std::string& folder)
{
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
}

InstallPaths PathsFor(const std::string& installDir)
{
    InstallPaths paths = {};
    snprintf(paths.installDir, sizeof paths.installDir, "%s", installDir.c_str());
    return paths;
}

// Polls until neither path exists; false after 20 s.
bool WaitUntilGone(const std::string& folder, const std::string& file)
{
    for (int i = 0; i < 400; ++i) {
        if (!DirectoryExists(folder) && !FileExists(file)) return true;
        Sleep(50);
    }
    return false;
}

}  // namespace

TEST(SelfRemovalScript, FormatsTheFourLines)
{
    const std::string dir = "C:\\Program Files (x86)\\TARVEQ";
    const std::string script = "C:\\Users\\me\\AppData\\Local\\Temp\\uninstall_temp.bat";
    std::string expected = ExpectedScript(dir, script, "\n");
    char buffer[1024];
    ASSERT_EQ(0, FormatSelfRemovalScript(buffer, sizeof buffer, dir.c_str(), script.c_str()));
    EXPECT_EQ(expected, buffer);
    EXPECT_EQ(0, FormatSelfRemovalScript(buffer, expected.size() + 1, dir.c_str(), script.c_str()));
    EXPECT_EQ(-1, FormatSelfRemovalScript(buffer, expected.size(), dir.c_str(), script.c_str()));
    EXPECT_STREQ("", buffer);
}

// A temporary folder with spaces, an old longer script in it, and an install directory with the
// .log files the clean-up spares: the script is rewritten, started, waits, and then the folder
// and the script itself are gone.
TEST(SelfRemovalRun, ScriptRemovesTheInstallDirectoryAndItself)
{
    std::string log = LogPathForTest("self_removal");
    const std::string temp = "C:\\tests\\temp with spaces\\";
    ASSERT_TRUE(MakeDirectories(temp.substr(0, temp.size() - 1)));
    UseTempFolder(temp);
    char reported[MAX_PATH];
    ASSERT_EQ(temp.size(), GetTempPathA(sizeof reported, reported));
    const std::string script = temp + "uninstall_temp.bat";
    ASSERT_TRUE(WriteWholeFile(script, std::string(2000, 'O')));
    const std::string installDir = "C:\\tests\\throwaway dir\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log", "Pellorin.log", "old.log\\kept.txt",
                                             "logs\\Tarveqmodsvc.log", ".config", "install_log.txt"}));
    InstallPaths paths = PathsFor(installDir);

    ASSERT_EQ(0, LaunchSelfRemoval(&paths));

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(script, &bytes));
    EXPECT_EQ(ExpectedScript(installDir, script, "\r\n"), bytes);
    Sleep(1000);
    EXPECT_TRUE(DirectoryExists(installDir)) << "the script did not wait";
    EXPECT_TRUE(WaitUntilGone(installDir, script));
    EXPECT_TRUE(DirectoryExists("C:\\tests\\throwaway dir"));
    EXPECT_FALSE(FileExists(log));
}

// An installed uninstaller is usually started from its own folder. A script that inherited that
// folder as its current directory could empty it but never remove it.
TEST(SelfRemovalRun, ScriptStartedFromInsideTheInstallDirectoryStillRemovesIt)
{
    const std::string temp = "C:\\tests\\temp3\\";
    ASSERT_TRUE(MakeDirectories(temp.substr(0, temp.size() - 1)));
    UseTempFolder(temp);
    const std::string installDir = "C:\\tests\\throwaway cwd\\TARVEQ";
    ASSERT_TRUE(MakeInstallTree(installDir, {"x.log", "bin\\Pellorin.log"}));
    InstallPaths paths = PathsFor(installDir);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(installDir.c_str()));

    int launched = LaunchSelfRemoval(&paths);
    SetCurrentDirectoryA(previous);  // as the uninstaller's own exit lets go of the folder

    ASSERT_EQ(0, launched);
    EXPECT_TRUE(WaitUntilGone(installDir, temp + "uninstall_temp.bat"));
}

TEST(SelfRemovalRun, ScriptDeletesItselfWhenTheInstallDirectoryIsGone)
{
    const std::string temp = "C:\\tests\\temp2\\";
    ASSERT_TRUE(MakeDirectories(temp.substr(0, temp.size() - 1)));
    UseTempFolder(temp);
    InstallPaths paths = PathsFor("C:\\tests\\never_installed\\TARVEQ");

    ASSERT_EQ(0, LaunchSelfRemoval(&paths));

    EXPECT_TRUE(FileExists(temp + "uninstall_temp.bat"));
    EXPECT_TRUE(WaitUntilGone(paths.installDir, temp + "uninstall_temp.bat"));
}

// Every failure returns -1, logs nothing and leaves no script.
TEST(SelfRemovalRun, FailuresReturnMinusOneWithoutRecordOrScript)
{
    std::string log = LogPathForTest("self_removal_fail");
    InstallPaths paths = PathsFor("C:\\tests\\throwaway\\TARVEQ");
    const std::string missingFolder = "C:\\tests\\no such temp\\";
    const struct {
        const char* label;
        std::string temp;
    } cases[] = {
        {"temp path longer than the buffer", "C:\\" + std::string(290, 't') + "\\"},
        {"script name does not fit", "C:\\" + std::string(240, 't') + "\\"},
        {"temp folder missing", missingFolder},
    };
    for (const auto& c : cases) {
        UseTempFolder(c.temp);
        EXPECT_EQ(-1, LaunchSelfRemoval(&paths)) << c.label;
    }
    EXPECT_FALSE(FileExists(missingFolder + "uninstall_temp.bat"));
    EXPECT_FALSE(FileExists(log));
}

// Without the command interpreter the script cannot start: it is deleted again.
TEST(SelfRemovalNoInterpreter, ScriptThatCannotStartIsDeleted)
{
    std::string log = LogPathForTest("self_removal_no_cmd");
    const std::string temp = "C:\\tests\\temp3\\";
    ASSERT_TRUE(MakeDirectories(temp.substr(0, temp.size() - 1)));
    UseTempFolder(temp);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    std::string cmd = std::string(system) + "\\cmd.exe", moved = std::string(system) + "\\cmd_moved.exe";
    ASSERT_TRUE(MoveFileA(cmd.c_str(), moved.c_str()));
    InstallPaths paths = PathsFor("C:\\tests\\throwaway3\\TARVEQ");

    int result = LaunchSelfRemoval(&paths);
    MoveFileA(moved.c_str(), cmd.c_str());

    EXPECT_EQ(-1, result);
    EXPECT_FALSE(FileExists(temp + "uninstall_temp.bat"));
    EXPECT_FALSE(FileExists(log));
}
