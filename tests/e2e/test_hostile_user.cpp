// What an unelevated program of the same user can do to the elevated run: plant, rewrite and
// hold open an "uninstall_temp.bat" in the user's temp folder. The run never runs such a script
// and never touches it, and the machine is still uninstalled.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "machine_checks.h"
#include "child_process.h"
#include "scenario.h"
#include "test_support.h"

namespace {

const char kHostileMarker[] = "C:\\tests\\hostile_marker.txt";

std::string UserTempScript()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + "uninstall_temp.bat";
}

std::string HostileScript()
{
    return std::string("@echo off\r\necho planted>\"") + kHostileMarker + "\"\r\n";
}

}  // namespace

// Planted beforehand and held open: the install directory still goes, with nothing of the real
// script or its folder left.
TEST(Faults, HostileScriptInTheUserTemp)
{
    ASSERT_NO_FATAL_FAILURE(BuildMachine(InstalledOptions()));
    DeleteFileA(kHostileMarker);
    const std::string planted = UserTempScript();
    ASSERT_TRUE(WriteWholeFile(planted, HostileScript()));
    HANDLE held = HoldFile(planted, FILE_SHARE_READ | FILE_SHARE_WRITE);

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectSelfRemoval(run);
    CloseHandle(held);

    EXPECT_FALSE(FileExists(kHostileMarker)) << "the planted script ran";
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
    DeleteFileA(kHostileMarker);
    const std::string report = "C:\\tests\\temp_rewriter.txt";
    DeleteFileA(report.c_str());
    HANDLE stop = CreateEventA(NULL, TRUE, FALSE, "TempRewriterStop");
    ChildProcess rewriter("the temp rewriter");
    ChildStart how;
    how.commandLine = "\"" + FixturePath("temp_rewriter.exe") + "\" --marker " + kHostileMarker + " --report " + report;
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
    EXPECT_FALSE(FileExists(kHostileMarker)) << "a rewritten script ran";
    ExpectPackageGone(ReadMachineState());
}
