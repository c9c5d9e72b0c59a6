// Where the device-node and driver-package phases run. The x86_64 build never runs under WOW64,
// so these tests drive the helper path directly with the real helper's bytes.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "core/install_paths.h"
#include "core/native_phases.h"
#include "devices.h"
#include "driver_store.h"
#include "test_support.h"

namespace {

std::string HelperImage()
{
    std::string bytes;
    ReadWholeFile(HostPathToWindows(EnvironmentValue("UNINSTALL_NATIVE_HELPER_EXE")), &bytes);
    return bytes;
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
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(kHelperFolderSecurity,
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
    EXPECT_TRUE(CreateHelperFolder(folder.c_str()));
    EXPECT_FALSE(CreateHelperFolder(folder.c_str())) << "an existing folder is never reused";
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
