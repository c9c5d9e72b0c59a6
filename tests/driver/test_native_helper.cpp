// Where the device-node and driver-package phases run. The x86_64 build never runs under WOW64,
// so these tests drive the helper path directly with the real helper's bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>

#include "child_process.h"
#include "core/install_paths.h"
#include "driver/native_helper.h"
#include "core/system_kind.h"
#include "core/time_limits.h"
#include "devices.h"
#include "driver/device_removal.h"
#include "driver/devices_and_packages.h"
#include "driver/driver_packages.h"
#include "driver_store.h"
#include "install_log.h"
#include "install_tree.h"
#include "processes.h"
#include "machine_policy.h"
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

// One adapter node and one package that must go, one of each that must stay.
void PlantPhaseFixtures()
{
    ASSERT_TRUE(CreateDeviceNode(kAdapterNode, {"USB\\VID_3A5C&PID_8A61&REV_0200"}));
    ASSERT_TRUE(CreateDeviceNode(kOtherNode, {"USB\\VID_1234&PID_0001&REV_0200"}));
    ASSERT_TRUE(WriteOemInf(5, PackageInfText(kPackageNames[2])));
    ASSERT_TRUE(WriteOemInf(6, PackageInfText("Othervendornet")));
}

// What the two phases leave on those fixtures, in the helper as in-process, and what they record.
void ExpectPhaseEndState()
{
    EXPECT_FALSE(DeviceNodeExists(kAdapterNode));
    EXPECT_TRUE(DeviceNodeExists(kOtherNode));
    EXPECT_FALSE(OemInfExists(5));
    EXPECT_TRUE(OemInfExists(6));
}

const Strings kPhaseRecords = {kDeviceRemovedRecord,
                               Formatted(kPackageRemovedRecord, kPackageNames[2], 5)};

Strings Records(const RunJournal& journal)
{
    return LogRecordTexts(journal.logPath);
}

Strings Joined(const Strings& first, const Strings& second)
{
    Strings all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

// Folders the helper path leaves in the Windows temp folder (there must be none afterwards).
size_t CountHelperFolders()
{
    return WindowsTempEntries(kNativeHelperFolderPrefix).size();
}

}  // namespace

// The helper's cases remove devices and packages: a prefix of its own for each.
MACHINE_POLICY("NativeHelper", "prefix:own");
MACHINE_POLICY("Helper/NativeHelperFailure", "prefix:own");
// Waits out its folder's hold, nothing within a bound.
MACHINE_POLICY("NativeHelper.HelperFolderLeftBehindIsRecorded", "load:waiting");

// Each failure is recorded with the system's error: an image the system will not start, and no
// image at all. Nothing is left behind.
TEST(NativeHelper, ImageThatCannotStartIsRecordedAndLeavesNothingBehind)
{
    RunJournal journal;
    LogPathForTest(&journal, "native_cannot_start");
    std::string notAProgram = "MZ this is not a program";
    EXPECT_EQ(kNativeHelperNotStarted, RunNativeHelperImage(&journal, notAProgram.data(), notAProgram.size(), true,
                                                            kProductWaitBounds.nativeHelperMs,
                                                            &kSystemFreshFolderCalls));
    EXPECT_EQ(kNativeHelperNotWritten, RunNativeHelperImage(&journal, NULL, 0, true, kProductWaitBounds.nativeHelperMs,
                                                            &kSystemFreshFolderCalls));
    EXPECT_EQ((Strings{Formatted(kNativeHelperNotStartedRecord, (DWORD)ERROR_BAD_EXE_FORMAT),
                       Formatted(kNativeHelperNotWrittenRecord, kNativeHelperFileName,
                                 (DWORD)ERROR_RESOURCE_DATA_NOT_FOUND)}),
              Records(journal));
    EXPECT_EQ(0u, CountHelperFolders());
}

// A helper that did its work but left something in its folder: the run goes on without the
// fallback, and one record names the folder that stayed.
TEST(NativeHelper, HelperFolderLeftBehindIsRecorded)
{
    std::string image = FixtureImage("helper_standin.exe");
    ASSERT_GT(image.size(), 1000u);
    RunJournal journal;
    LogPathForTest(&journal, "native_left_behind");
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", "litter");

    EXPECT_EQ(kNativeHelperRan, RunNativeHelperImage(&journal, image.data(), image.size(), true,
                                                     kProductWaitBounds.nativeHelperMs,
                                                     &kSystemFreshFolderCalls));
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);

    std::vector<std::string> left = WindowsTempEntries(kNativeHelperFolderPrefix);
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(Strings{Formatted(kNativeHelperLeftBehindRecord, left[0].c_str())}, Records(journal));
    EXPECT_EQ(Strings{"litter.txt"}, ListInstallTree(left[0])) << "more than the litter stayed";
    RemoveTestTree(left[0]);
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

TEST(NativeHelper, HelperFolderGoesEvenWhileItsFileIsStillOpen)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    for (DWORD share : {(DWORD)(FILE_SHARE_READ | FILE_SHARE_DELETE), (DWORD)FILE_SHARE_READ}) {
        SCOPED_TRACE(share);
        std::string folder = std::string(temp) + "TarveqNativeTest-" + std::to_string(share);
        std::string file = folder + "\\" + std::string(kNativeHelperFileName);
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

// Started from a folder of the user's (an uninstaller run from a Downloads folder), the helper
// still starts in the system directory: its own DLL search and any relative name it opens never
// look in the folder the user chose.
TEST(NativeHelper, HelperStartsInTheSystemDirectory)
{
    std::string image = FixtureImage("helper_standin.exe");
    ASSERT_GT(image.size(), 1000u);
    RunJournal journal;
    LogPathForTest(&journal, "native_directory");
    const std::string report = "C:\\tests\\helper_directory.txt";
    DeleteFileA(report.c_str());
    const std::string userFolder = "C:\\tests\\user downloads";
    ASSERT_TRUE(MakeDirectories(userFolder));
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(userFolder.c_str()));
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", ("directory:" + report).c_str());

    int result = RunNativeHelperImage(&journal, image.data(), image.size(), true,
                                      kProductWaitBounds.nativeHelperMs, &kSystemFreshFolderCalls);
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(kNativeHelperRan, result);
    std::string directory;
    ASSERT_TRUE(ReadWholeFile(report, &directory)) << "the helper did not report where it started";
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(std::string(system), directory);
    EXPECT_EQ(0u, CountHelperFolders());
}

TEST(NativeHelper, RealHelperRemovesDevicesAndPackagesIntoTheInstallLog)
{
    std::string image = HelperImage();
    ASSERT_GT(image.size(), 1000u) << "UNINSTALL_NATIVE_HELPER_EXE not readable";
    // The helper appends to the uninstaller's own install log, so that folder must exist.
    InstallPaths paths = {};
    FillInstallPaths(&paths, true);
    ASSERT_TRUE(MakeDirectories(paths.installDir));
    DeleteFileA(paths.logPath);
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures());

    EXPECT_EQ(kNativeHelperRan, RunNativeHelperImage(JournalNowhere(), image.data(), image.size(), true,
                                                     kProductWaitBounds.nativeHelperMs,
                                                     &kSystemFreshFolderCalls));

    ExpectPhaseEndState();
    EXPECT_EQ(kPhaseRecords, LogRecordTexts(paths.logPath)) << "devices before packages";
    EXPECT_EQ(0u, CountHelperFolders()) << "the helper and its folder are deleted";
}

// On ARM64 the uninstaller fills the 32-bit places while the system tells the x64 helper it runs
// on AMD64. Handed the 32-bit choice here, on the 64-bit machine, the real helper appends to the
// log of those places, and never to the one its own question would have given it.
TEST(NativeHelper, RealHelperWritesIntoTheLogOfTheChoiceItIsHanded)
{
    std::string image = HelperImage();
    ASSERT_GT(image.size(), 1000u) << "UNINSTALL_NATIVE_HELPER_EXE not readable";
    InstallPaths chosen = {}, itsOwn = {};
    FillInstallPaths(&chosen, false);
    FillInstallPaths(&itsOwn, true);
    // Both folders exist, so that a helper that asked for itself would have a log to write.
    for (const InstallPaths* paths : {&chosen, &itsOwn}) {
        ASSERT_TRUE(MakeDirectories(paths->installDir));
        DeleteFileA(paths->logPath);
    }
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures());

    EXPECT_EQ(kNativeHelperRan, RunNativeHelperImage(JournalNowhere(), image.data(), image.size(), false,
                                                     kProductWaitBounds.nativeHelperMs,
                                                     &kSystemFreshFolderCalls));

    ExpectPhaseEndState();
    EXPECT_EQ(kPhaseRecords, LogRecordTexts(chosen.logPath));
    EXPECT_FALSE(FileExists(itsOwn.logPath)) << "records went to " << itsOwn.logPath;
}

// Started without a choice it can read, the real helper does nothing: it ends with its own exit
// code (the uninstaller then does the phases itself), removes nothing and writes no record.
TEST(NativeHelper, RealHelperWithoutAChoiceDoesNothing)
{
    const std::string helper = HostPathToWindows(EnvironmentValue("UNINSTALL_NATIVE_HELPER_EXE"));
    ASSERT_TRUE(FileExists(helper)) << "UNINSTALL_NATIVE_HELPER_EXE: " << helper;
    InstallPaths places[2] = {};
    FillInstallPaths(&places[0], true);
    FillInstallPaths(&places[1], false);
    for (const InstallPaths& paths : places) {
        ASSERT_TRUE(MakeDirectories(paths.installDir));
        DeleteFileA(paths.logPath);
    }
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures());

    const std::string arguments[] = {"", " /install-paths:64", std::string(" ") + kHelper32BitWord + " " +
                                                                   kHelper64BitWord};
    for (const std::string& argument : arguments) {
        ChildStart how;
        how.commandLine = "\"" + helper + "\"" + argument;
        ChildProcess run = RunChild("native helper", how, 60000);
        EXPECT_TRUE(run.EndedWith(kNativeHelperExitWithoutChoice)) << how.commandLine << ": " << run.Describe();
    }

    EXPECT_TRUE(DeviceNodeExists(kAdapterNode));
    EXPECT_TRUE(OemInfExists(5));
    for (const InstallPaths& paths : places) EXPECT_FALSE(FileExists(paths.logPath)) << paths.logPath;
}

namespace {

// The image a test hands over as the carried helper's.
const std::string* gHandedImage = nullptr;

const void* HandedImage(DWORD* imageSize)
{
    *imageSize = (DWORD)gHandedImage->size();
    return gHandedImage->data();
}

// The two phases as the 32-bit uninstaller runs them where WOW64 refuses device removal, with
// image as the helper it carries, waited for at most helperBoundMs.
void RemoveDevicesAndPackagesThroughHelper(RunJournal* journal, const std::string& image, DWORD helperBoundMs)
{
    gHandedImage = &image;
    DevicesAndPackagesCalls calls = kSystemDevicesAndPackagesCalls;
    calls.nativeHelperImage = HandedImage;
    SystemKind kind = AskSystemKind();
    kind.nativeHelperNeeded = true;
    RemoveDevicesAndPackages(journal, helperBoundMs, kind, &calls);
    gHandedImage = nullptr;
}

}  // namespace

TEST(NativeHelper, UnusableHelperFallsBackInProcessWithOneRecord)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "native_fallback");
    std::string notAProgram = "MZ not a program";
    RemoveDevicesAndPackagesThroughHelper(&journal, notAProgram, kProductWaitBounds.nativeHelperMs);
    Strings records = LogRecordTexts(log);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(Formatted(kNativeHelperNotStartedRecord, (DWORD)ERROR_BAD_EXE_FORMAT), records[0]);
    EXPECT_EQ(kNativeHelperUnusableRecord, records[1]);
    EXPECT_EQ(1, std::count(records.begin(), records.end(), kNativeHelperUnusableRecord))
        << ::testing::PrintToString(records);
}

// A helper that ends other than with exit code 0 did not do its work, whatever it did before:
// one fallback record, then the in-process phases, with the in-process end state.
// A crash ends the process through winedbg with its dialog off (TurnOffWineCrashDialog); a
// missing DLL ends it in the loader with STATUS_DLL_NOT_FOUND, under Wine without any dialog.
struct HelperFailure {
    const char* name;
    const char* image;      // fixture program handed over as the helper's image
    const char* behaviour;  // UNINSTALL_HELPER_STANDIN
    DWORD exitCode;         // how it ends
};

class NativeHelperFailure : public ::testing::TestWithParam<HelperFailure> {};

TEST_P(NativeHelperFailure, FallsBackOnceWithTheInProcessEndState)
{
    const HelperFailure& failure = GetParam();
    std::string image = FixtureImage(failure.image);
    ASSERT_GT(image.size(), 1000u) << failure.image;
    ASSERT_TRUE(TurnOffWineCrashDialog());
    RunJournal journal;
    LogPathForTest(&journal, "native_failure");
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures());
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", failure.behaviour);

    const std::string exitCodeRecord = Formatted(kNativeHelperExitCodeRecord, failure.exitCode);
    EXPECT_EQ(kNativeHelperFailed, RunNativeHelperImage(&journal, image.data(), image.size(), true,
                                                        kProductWaitBounds.nativeHelperMs,
                                                        &kSystemFreshFolderCalls));
    EXPECT_EQ(Strings{exitCodeRecord}, Records(journal)) << "the record names the exit code";
    DeleteFileA(journal.logPath);
    RemoveDevicesAndPackagesThroughHelper(&journal, image, kProductWaitBounds.nativeHelperMs);
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);

    EXPECT_EQ(Joined({exitCodeRecord, kNativeHelperUnusableRecord}, kPhaseRecords), Records(journal));
    ExpectPhaseEndState();
    EXPECT_EQ(0u, CountHelperFolders());
}

const HelperFailure kHelperFailures[] = {
    {"ExitsNonZero", "helper_standin.exe", "exit:3", 3},
    {"Crashes", "helper_standin.exe", "crash", (DWORD)EXCEPTION_ACCESS_VIOLATION},
    {"CannotLoad", "helper_missing_dll.exe", "", (DWORD)STATUS_DLL_NOT_FOUND},
};

INSTANTIATE_TEST_SUITE_P(Helper, NativeHelperFailure, ::testing::ValuesIn(kHelperFailures),
                         [](const ::testing::TestParamInfo<HelperFailure>& info) {
                             return std::string(info.param.name);
                         });

// A helper that never ends, with its bound shortened to three seconds: it is stopped, one record
// says so, and the run goes on as after a failed helper. Nothing of it is left running or on disk.
TEST(NativeHelper, HelperThatNeverEndsIsStoppedAndTheRunGoesOn)
{
    std::string image = FixtureImage("helper_standin.exe");
    ASSERT_GT(image.size(), 1000u);
    RunJournal journal;
    LogPathForTest(&journal, "native_hang");
    ASSERT_NO_FATAL_FAILURE(PlantPhaseFixtures());
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", "hang");

    RemoveDevicesAndPackagesThroughHelper(&journal, image, 3000);
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);

    EXPECT_EQ(Joined({kNativeHelperStoppedRecord, kNativeHelperUnusableRecord}, kPhaseRecords), Records(journal));
    ExpectPhaseEndState();
    EXPECT_EQ(0, CountProcessesByImageName(kNativeHelperFileName)) << "the helper still runs";
    EXPECT_EQ(0u, CountHelperFolders());
}

// The helper is handed the bitness the run filled its places with, which it reads back instead of
// asking: on the 32-bit Windows (where the 32-bit tree's suite runs as the system's own kind of
// process) the 32-bit word, on the 64-bit Windows the 64-bit word.
MACHINE_POLICY("HelperBitness", "prefix:own on:win64 on:win32");

TEST(HelperBitness, HelperIsHandedTheBitnessOfTheRunsPlaces)
{
    std::string image = FixtureImage("helper_standin.exe");
    ASSERT_GT(image.size(), 1000u);
    ASSERT_TRUE(MakeDirectories("C:\\tests"));
    const std::string recorded = "C:\\tests\\helper_command_line.txt";
    DeleteFileA(recorded.c_str());
    RunJournal journal;
    LogPathForTest(&journal, "helper_bitness");
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", ("command-line:" + recorded).c_str());
    RemoveDevicesAndPackagesThroughHelper(&journal, image, kProductWaitBounds.nativeHelperMs);
    SetEnvironmentVariableA("UNINSTALL_HELPER_STANDIN", NULL);

    std::string commandLine;
    ASSERT_TRUE(ReadWholeFile(recorded, &commandLine)) << "the stand-in helper never ran";
    const std::string word = Is64BitSystem() ? kHelper64BitWord : kHelper32BitWord;
    ASSERT_GT(commandLine.size(), word.size());
    EXPECT_EQ(" " + word, commandLine.substr(commandLine.size() - word.size() - 1)) << commandLine;
}

// The command line that carries the uninstaller's bitness to the helper, for every kind of
// machine, and what the helper reads back.
MACHINE_POLICY("HelperCommandLine", "prefix:shared");

namespace {

const std::string kHelperFile = std::string("C:\\Windows\\Temp\\") + kNativeHelperFolderPrefix +
                                "-0123456789abcdef\\" + kNativeHelperFileName;

void ExpectSamePlaces(const InstallPaths& expected, const InstallPaths& actual)
{
    EXPECT_STREQ(expected.logPath, actual.logPath);
    EXPECT_STREQ(expected.programFilesRoot, actual.programFilesRoot);
    EXPECT_STREQ(expected.installDir, actual.installDir);
    EXPECT_STREQ(expected.serviceLogPath, actual.serviceLogPath);
}

}  // namespace

// The helper's places come from the command line the uninstaller starts it with, never from its
// own question: on ARM64 the system tells the x64 helper AMD64 and the 32-bit uninstaller x86.
// On every kind of machine, what the helper fills from that command line is the uninstaller's own.
TEST(HelperCommandLine, HelperFillsTheUninstallersPlacesOnEveryMachine)
{
    const struct {
        const char* machine;
        WORD seenByUninstaller;  // what GetNativeSystemInfo tells the 32-bit uninstaller
    } rows[] = {
        {"32-bit Windows on x86", PROCESSOR_ARCHITECTURE_INTEL},
        {"64-bit Windows on AMD64", PROCESSOR_ARCHITECTURE_AMD64},
        {"64-bit Windows on IA64", PROCESSOR_ARCHITECTURE_IA64},
        {"Windows 11 on ARM64, x64 emulated (the helper is told AMD64)", PROCESSOR_ARCHITECTURE_INTEL},
        {"Windows 10 on ARM64, no x64 emulation", PROCESSOR_ARCHITECTURE_INTEL},
        {"ARM64 telling the uninstaller ARM64", PROCESSOR_ARCHITECTURE_ARM64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.machine);
        const bool uninstaller64Bit = IsArchitecture64Bit(row.seenByUninstaller);
        InstallPaths uninstaller = {};
        FillInstallPaths(&uninstaller, uninstaller64Bit);
        char commandLine[MAX_PATH + 32];
        ASSERT_TRUE(
            FormatHelperCommandLine(commandLine, sizeof commandLine, kHelperFile.c_str(), uninstaller64Bit));

        bool helper64Bit = !uninstaller64Bit;  // a read that sets nothing shows as a mismatch
        ASSERT_TRUE(ReadHelperCommandLine(commandLine, &helper64Bit)) << commandLine;
        InstallPaths helper = {};
        FillInstallPaths(&helper, helper64Bit);
        ExpectSamePlaces(uninstaller, helper);
    }
}

// What the helper reads: the program, quoted or bare, one space, one of the two words, nothing
// else. Anything other is refused and sets nothing.
TEST(HelperCommandLine, HelperReadsOnlyOneOfTheTwoWords)
{
    const std::string program = std::string("\"") + kHelperFile + "\"";
    const struct {
        std::string commandLine;
        bool read;
        bool is64BitSystem;
    } rows[] = {
        {program + " " + kHelper64BitWord, true, true},
        {program + " " + kHelper32BitWord, true, false},
        {std::string(kNativeHelperFileName) + " " + kHelper32BitWord, true, false},
        {"", false, false},
        {program, false, false},
        {program + " ", false, false},
        {program + kHelper64BitWord, false, false},
        {program + "  " + kHelper64BitWord, false, false},
        {program + "\t" + kHelper64BitWord, false, false},
        {program + " " + kHelper64BitWord + " ", false, false},
        {program + " " + kHelper64BitWord + " " + kHelper32BitWord, false, false},
        {program + " /INSTALL-PATHS:64-BIT", false, false},
        // Compared byte for byte: a word comparison would take this for the 64-bit word.
        {program + " /install-paths:64bit", false, false},
        {program + " /install-paths:16-bit", false, false},
        {std::string("\"") + kHelperFile + " " + kHelper64BitWord, false, false},  // unclosed quote
        {kHelper64BitWord, false, false},  // the word as the program
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("command line: [" + row.commandLine + "]");
        for (bool before : {false, true}) {
            bool is64BitSystem = before;
            EXPECT_EQ(row.read, ReadHelperCommandLine(row.commandLine.c_str(), &is64BitSystem));
            EXPECT_EQ(row.read ? row.is64BitSystem : before, is64BitSystem);
        }
    }
    bool untouched = true;
    EXPECT_FALSE(ReadHelperCommandLine(NULL, &untouched));
    EXPECT_TRUE(untouched);
}

// A program the helper could not read back is never formatted: one with a quote in it, and one
// that does not fit with its word (the command line is then empty).
TEST(HelperCommandLine, HelperCommandLineThatCannotBeReadBackIsRefused)
{
    char commandLine[MAX_PATH + 32];
    EXPECT_FALSE(FormatHelperCommandLine(commandLine, sizeof commandLine, "C:\\a\"b\\helper.exe", true));
    const std::string longest(sizeof commandLine - strlen(kHelper64BitWord) - 4, 'x');
    EXPECT_TRUE(FormatHelperCommandLine(commandLine, sizeof commandLine, longest.c_str(), true));
    const std::string tooLong = longest + "x";
    EXPECT_FALSE(FormatHelperCommandLine(commandLine, sizeof commandLine, tooLong.c_str(), true));
    EXPECT_STREQ("", commandLine);
}
