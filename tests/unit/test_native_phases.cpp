// Where the device-node and driver-package phases run. The x86_64 build never runs under WOW64,
// so these tests drive the helper path directly with the real helper's bytes.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "core/install_paths.h"
#include "core/hidden_process.h"
#include "core/native_phases.h"
#include "core/protected_folder.h"
#include "devices.h"
#include "driver_store.h"
#include "install_log.h"
#include "services.h"
#include "test_support.h"

namespace {

std::string HelperImage()
{
    std::string bytes;
    ReadWholeFile(HostPathToWindows(EnvironmentValue("UNINSTALL_NATIVE_HELPER_EXE")), &bytes);
    return bytes;
}

std::string FixtureImage(const char* exeName)
{
    std::string bytes;
    ReadWholeFile(FixturePath(exeName), &bytes);
    return bytes;
}

using Strings = std::vector<std::string>;

const char kAdapterNode[] = "USB\\VID_3A5C&PID_8A61\\HELPER01";
const char kOtherNode[] = "USB\\VID_1234&PID_0001\\HELPER02";

// One adapter node and one package that must go, one of each that must stay, and a fresh log.
void PlantPhaseFixtures(const char* logName)
{
    LogPathForTest(logName);
    ASSERT_TRUE(CreateDeviceNode(kAdapterNode, {"USB\\VID_3A5C&PID_8A61&REV_0200"}));
    ASSERT_TRUE(CreateDeviceNode(kOtherNode, {"USB\\VID_1234&PID_0001&REV_0200"}));
    ASSERT_TRUE(WriteOemInf(5, PackageInfText("Tarveqfilter")));
    ASSERT_TRUE(WriteOemInf(6, PackageInfText("Othervendornet")));
}

// What the two phases leave when they run in-process on those fixtures, and what they record.
void ExpectInProcessEndState()
{
    EXPECT_FALSE(DeviceNodeExists(kAdapterNode));
    EXPECT_TRUE(DeviceNodeExists(kOtherNode));
    EXPECT_FALSE(OemInfExists(5));
    EXPECT_TRUE(OemInfExists(6));
}

const Strings kInProcessRecords = {"CallClassInstaller(REMOVE)\n", "Uninstall Tarveqfilter:5\n"};

Strings Records()
{
    return LogRecordTexts(gInstallPaths.logPath);
}

Strings Joined(const Strings& first, const Strings& second)
{
    Strings all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

// Folders the helper path leaves in the Windows temp folder (there must be none afterwards).
int CountHelperFolders()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((std::string(windows) + "\\Temp\\TarveqNative-*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do ++count; while (FindNextFileA(search, &entry));
    FindClose(search);
    return count;
}

}  // namespace

TEST(NativePhases, HelperOnlyUnderWow64OnAmd64)
{
    struct Row { bool isWow64; USHORT nativeMachine; bool needsHelper; } rows[] = {
        {true, IMAGE_FILE_MACHINE_AMD64, true},
        {false, IMAGE_FILE_MACHINE_AMD64, false},  // the x86_64 build itself
        {false, IMAGE_FILE_MACHINE_I386, false},   // 32-bit Windows
        {true, 0xAA64 /* ARM64 */, false},         // x86 emulation on ARM64
        {true, IMAGE_FILE_MACHINE_UNKNOWN, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.needsHelper, NeedsNativeHelper(row.isWow64, row.nativeMachine))
            << row.isWow64 << " " << std::hex << row.nativeMachine;
    // The test machine is a 64-bit Windows on AMD64 (a WOW64 directory exists there and only
    // there): the 32-bit build of these tests is under WOW64, the x86_64 build never is.
    char wow64Dir[MAX_PATH];
    ASSERT_NE(0u, GetSystemWow64DirectoryA(wow64Dir, sizeof wow64Dir)) << "not a 64-bit Windows";
    EXPECT_EQ(sizeof(void*) == 4, RunningUnderWow64OnAmd64());
}

TEST(NativePhases, HelperFolderIsWritableOnlyBySystemAndAdministrators)
{
    // Wine keeps no DACL on files (it reports one made from the Unix mode), so the descriptor
    // handed to CreateDirectoryA is checked here rather than read back from the folder.
    PSECURITY_DESCRIPTOR descriptor = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSecurity,
                                                                     SDDL_REVISION_1, &descriptor, NULL));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing may be inherited from the Temp folder";
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = NULL;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl) << "never a null DACL";
    ASSERT_EQ(2, dacl->AceCount);
    WELL_KNOWN_SID_TYPE expected[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
    for (int i = 0; i < 2; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        ASSERT_TRUE(GetAce(dacl, i, (void**)&ace));
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
        EXPECT_EQ((DWORD)FILE_ALL_ACCESS, ace->Mask);
        EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, expected[i])) << i;
    }
    LocalFree(descriptor);

    std::string folder = "C:\\windows\\temp\\helper-folder-test";
    RemoveDirectoryA(folder.c_str());
    EXPECT_TRUE(CreateProtectedFolder(folder.c_str(), CreateDirectoryA));
    EXPECT_FALSE(CreateProtectedFolder(folder.c_str(), CreateDirectoryA)) << "an existing folder is never reused";
    RemoveDirectoryA(folder.c_str());
}

TEST(NativePhases, ImageThatCannotStartLeavesNothingBehind)
{
    std::string notAProgram = "MZ this is not a program";
    EXPECT_EQ(kNativeHelperNotStarted, RunNativeHelperImage(notAProgram.data(), notAProgram.size()));
    EXPECT_EQ(kNativeHelperNotWritten, RunNativeHelperImage(NULL, 0));
    EXPECT_EQ(0, CountHelperFolders());
}

// The helper's file still open somewhere (as a just-ended image can be) when the clean-up starts:
// the deletion may succeed at once while the file lingers until its last handle goes, so the
// folder is not empty yet. The clean-up waits for it rather than leave the folder behind.
struct HeldFile {
    HANDLE handle;
    DWORD holdMs;
};

DWORD WINAPI ReleaseLater(void* argument)
{
    HeldFile* held = (HeldFile*)argument;
    Sleep(held->holdMs);
    CloseHandle(held->handle);
    return 0;
}

TEST(NativePhases, HelperFolderGoesEvenWhileItsFileIsStillOpen)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    for (DWORD share : {(DWORD)(FILE_SHARE_READ | FILE_SHARE_DELETE), (DWORD)FILE_SHARE_READ}) {
        SCOPED_TRACE(share);
        std::string folder = std::string(temp) + "TarveqNativeTest-" + std::to_string(share);
        std::string file = folder + "\\tarveq_native_helper.exe";
        ASSERT_TRUE(MakeDirectories(folder));
        ASSERT_TRUE(WriteWholeFile(file, "MZ image"));
        HeldFile held = {CreateFileA(file.c_str(), GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL),
                         300};
        ASSERT_NE(INVALID_HANDLE_VALUE, held.handle);
        HANDLE releaser = CreateThread(NULL, 0, ReleaseLater, &held, 0, NULL);
        ASSERT_TRUE(releaser != NULL);

        EXPECT_TRUE(RemoveHelperFiles(folder.c_str(), file.c_str()));
        EXPECT_FALSE(DirectoryExists(folder)) << folder;
        WaitForSingleObject(releaser, 5000);
        CloseHandle(releaser);
    }
}

TEST(NativePhases, RealHelperRemovesDevicesAndPackagesIntoTheInstallLog)
{
    std::string image = HelperImage();
    ASSERT_GT(image.size(), 1000u) << "UNINSTALL_NATIVE_HELPER_EXE not readable";
    // The helper appends to the uninstaller's own install log, so that folder must exist.
    InstallPaths paths = {};
    FillInstallPaths(&paths, true);
    ASSERT_TRUE(MakeDirectories(paths.installDir));
    DeleteFileA(paths.logPath);
    ASSERT_TRUE(CreateDeviceNode("USB\\VID_3A5C&PID_8A61\\HELPER01", {"USB\\VID_3A5C&PID_8A61&REV_0200"}));
    ASSERT_TRUE(CreateDeviceNode("USB\\VID_1234&PID_0001\\HELPER02", {"USB\\VID_1234&PID_0001&REV_0200"}));
    ASSERT_TRUE(WriteOemInf(5, PackageInfText("Tarveqfilter")));
    ASSERT_TRUE(WriteOemInf(6, PackageInfText("Othervendornet")));

    EXPECT_EQ(kNativeHelperRan, RunNativeHelperImage(image.data(), image.size()));

    EXPECT_FALSE(DeviceNodeExists("USB\\VID_3A5C&PID_8A61\\HELPER01"));
    EXPECT_TRUE(DeviceNodeExists("USB\\VID_1234&PID_0001\\HELPER02"));
    EXPECT_FALSE(OemInfExists(5));
    EXPECT_TRUE(OemInfExists(6));
    std::string log;
    ASSERT_TRUE(ReadWholeFile(paths.logPath, &log));
    size_t removal = log.find("######\r\nCallClassInstaller(REMOVE)\r\n");
    size_t package = log.find("######\r\nUninstall Tarveqfilter:5\r\n");
    EXPECT_NE(std::string::npos, removal) << log;
    EXPECT_NE(std::string::npos, package) << log;
    EXPECT_LT(removal, package) << "devices before packages";
    EXPECT_EQ(0, CountHelperFolders()) << "the helper and its folder are deleted";
}

TEST(NativePhases, UnusableHelperFallsBackInProcessWithOneRecord)
{
    std::string log = LogPathForTest("native_fallback");
    std::string notAProgram = "MZ not a program";
    RunDeviceAndPackagePhasesWith(true, notAProgram.data(), notAProgram.size());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(log, &bytes));
    std::string expected = kNativeHelperUnusableRecord;
    expected.insert(expected.size() - 1, "\r");  // text mode
    EXPECT_NE(std::string::npos, bytes.find(expected)) << bytes;
    EXPECT_EQ(bytes.find(expected), bytes.rfind(expected)) << "exactly one record";
}

// A helper that ends other than with exit code 0 did not do its work, whatever it did before:
// one fallback record, then the in-process phases, with the in-process end state.
// Wine starts winedbg for an unhandled exception (it ignores the error mode), and winedbg's crash
// dialog would wait for a user; with the dialog off it ends the process with the exception's code,
// as Windows does. A missing DLL ends the process in the loader with STATUS_DLL_NOT_FOUND, under
// Wine without any dialog.
struct HelperFailure {
    const char* name;
    const char* image;      // fixture program handed over as the helper's image
    const char* behaviour;  // UNINSTALL_HELPER_STANDIN
};

class NativeHelperFailure : public ::testing::TestWithParam<HelperFailure> {};

TEST_P(NativeHelperFailure, FallsBackOnceWithTheInProcessEndState)
{
    const HelperFailure& failure = GetParam();
    std::string image = FixtureImage(failure.image);
    ASSERT_GT(image.size(), 1000u) << failure.image;
    HKEY winedbg;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineDbg", 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &winedbg, NULL));
    DWORD off = 0;
    RegSetValueExA(winedbg, "ShowCrashDialog", 0, REG_DWORD, (const BYTE*)&off, sizeof off);
    RegCloseKey(winedbg);
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures("native_failure"));
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", failure.behaviour);

    EXPECT_EQ(kNativeHelperFailed, RunNativeHelperImage(image.data(), image.size()));
    EXPECT_TRUE(Records().empty()) << "the helper runner itself records nothing";
    RunDeviceAndPackagePhasesWith(true, image.data(), image.size());
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);

    EXPECT_EQ(Joined({kNativeHelperUnusableRecord}, kInProcessRecords), Records());
    ExpectInProcessEndState();
    EXPECT_EQ(0, CountHelperFolders());
}

const HelperFailure kHelperFailures[] = {
    {"ExitsNonZero", "helper_standin.exe", "exit:3"},
    {"Crashes", "helper_standin.exe", "crash"},
    {"CannotLoad", "helper_missing_dll.exe", ""},
};

INSTANTIATE_TEST_SUITE_P(Helper, NativeHelperFailure, ::testing::ValuesIn(kHelperFailures),
                         [](const ::testing::TestParamInfo<HelperFailure>& info) {
                             return std::string(info.param.name);
                         });

// A helper that never ends, with its bound shortened to three seconds: it is stopped, one record
// says so, and the run goes on as after a failed helper. Nothing of it is left running or on disk.
TEST(NativePhases, HelperThatNeverEndsIsStoppedAndTheRunGoesOn)
{
    std::string image = FixtureImage("helper_standin.exe");
    ASSERT_GT(image.size(), 1000u);
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures("native_hang"));
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", "hang");
    gWaitBounds.nativeHelperMs = 3000;

    RunDeviceAndPackagePhasesWith(true, image.data(), image.size());
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);

    EXPECT_EQ(Joined({kNativeHelperStoppedRecord, kNativeHelperUnusableRecord}, kInProcessRecords), Records());
    ExpectInProcessEndState();
    EXPECT_EQ(0, CountProcessesByImageName("tarveq_native_helper.exe")) << "the helper still runs";
    EXPECT_EQ(0, CountHelperFolders());
}
