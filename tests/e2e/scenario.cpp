#include "scenario.h"

#include <gtest/gtest.h>

#include "test_support.h"

const char kSystemDir[] = "C:\\windows\\system32";
const char kNoticeAcknowledged[] = "opened=created command=1 ack=1 acked=1";

static const DWORD kRunTimeoutMs = 60000;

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
    ASSERT_TRUE(BuildInstalledMachine(options, &problem)) << problem;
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
                                   kRunTimeoutMs);
}

UninstallRun RunOutsideTheInstallDir()
{
    return RunInstalledUninstaller(UninstallerPath(), "", kSystemDir, kRunTimeoutMs);
}

void ExpectCleanExit(const UninstallRun& run)
{
    ASSERT_EQ(0, run.outcome) << (run.outcome == -2 ? "killed after the timeout" : "not started");
    EXPECT_EQ(0u, run.exitCode);
}

HANDLE HoldFile(const std::string& path, DWORD share)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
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
    std::string bytes;
    for (int i = 0; i < 250 && !ReadWholeFile(kNoticeReaderReport, &bytes); ++i) Sleep(20);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    return bytes;
}
