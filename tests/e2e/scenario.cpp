#include "scenario.h"

#include <gtest/gtest.h>

#include "notice_checks.h"
#include "processes.h"
#include "test_support.h"

const char kSystemDir[] = "C:\\windows\\system32";

namespace {

ChildProcess gNoticeReader("the notice reader");

}  // namespace

MachineOptions InstalledOptions()
{
    MachineOptions options;
    options.uninstallerSource = UninstallerPath();
    options.fixturesDir = HostPathToWindows(EnvironmentValue("UNINSTALL_FIXTURES_DIR"));
    return options;
}

void BuildMachine(const MachineOptions& options)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(options, &problem, &gNoticeReader))
        << "the machine builder could not make " << problem;
}

static bool UninstallerIs32Bit()
{
    DWORD type = 0;
    return GetBinaryTypeA(UninstallerPath().c_str(), &type) && type == SCS_32BIT_BINARY;
}

// A 32-bit uninstaller on 64-bit Windows hands the device and package phases to its native
// helper; everywhere else they run in its own process.
bool NativeHelperExpected()
{
    return Places().windows64 && UninstallerIs32Bit();
}

// A 32-bit process on 64-bit Windows is led from system32 to syswow64.
std::string ToolFolder()
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + (NativeHelperExpected() ? "\\syswow64" : "\\system32");
}

std::string UninstallerFixturePath(const char* name)
{
    return UninstallerIs32Bit() ? I686FixturePath(name) : FixturePath(name);
}

UninstallRun RunInstalled(const std::string& arguments, const char* currentDirectory)
{
    return RunInstalledUninstaller(Places().installedUninstaller, arguments, currentDirectory,
                                   kUninstallRunBoundMs);
}

UninstallRun RunOutsideTheInstallDir()
{
    return RunInstalledUninstaller(UninstallerPath(), "", kSystemDir, kUninstallRunBoundMs);
}

void ExpectCleanExit(const UninstallRun& run)
{
    ASSERT_EQ(0, run.outcome) << run.how;
    EXPECT_EQ(0u, run.exitCode) << run.how;
}

HANDLE HoldFile(const std::string& path, DWORD share)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << path << ": error " << GetLastError();
    return file;
}

UninstallRun RunWithTheLogHeld(DWORD share, const std::string& arguments, std::string* log)
{
    HANDLE held = HoldFile(Places().installLogPath, share);
    UninstallRun run = RunInstalled(arguments, kSystemDir);
    log->clear();
    SetFilePointer(held, 0, NULL, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(held, buffer, sizeof buffer, &got, NULL) && got > 0) log->append(buffer, got);
    CloseHandle(held);
    return run;
}

std::string NoticeReaderReport()
{
    return ReaderReportOnceEnded(gNoticeReader);
}

void ExpectNoScriptStarted(const UninstallRun& run)
{
    std::vector<std::string> children = ChildProcesses(run.processId);
    std::string names;
    for (const std::string& child : children) names += " " + child;
    EXPECT_TRUE(children.empty()) << children.size() << " processes the run started still run:" << names;
}
