// The records the program writes into the install log, as the package's maintainers and their
// tools read them: each one written out here, letter for letter, and the program's constant held
// to it. The other tests build their expectations from these constants, so a changed letter in
// one of them would change the program and its tests together and pass; this table is what binds
// them to the published words. The other published texts (the command lines, the script's lines,
// the window's class and title, the notice's name, the fixed paths and registry keys, the package
// names) stand literally in the tests of their own behaviour. check_published_rows.py fails when
// a record constant of the program has no row here.
#include <gtest/gtest.h>

#include "core/file_cleanup.h"
#include "core/native_helper.h"
#include "core/run_sequence.h"
#include "core/self_removal.h"
#include "core/service_shutdown.h"
#include "core/uninstall_notice.h"
#include "driver/device_removal.h"
#include "driver/devices_and_packages.h"
#include "driver/driver_packages.h"
#include "machine_policy.h"

namespace {

struct PublishedText {
    const char* constant;
    const char* program;
    const char* published;
};

#define ROW(constant, published) {#constant, constant, published}

const PublishedText kPublishedRecords[] = {
    // File clean-up
    ROW(kInvalidPathRecord, "CheckAndDeleteFile: Invalid file path"),
    ROW(kFileAbsentRecord, "CheckAndDeleteFile: File does not exist: %s"),
    ROW(kAttributesFailedRecord, "CheckAndDeleteFile: GetFileAttributes failed for %s, Error=0x%08X"),
    ROW(kPathIsDirectoryRecord, "CheckAndDeleteFile: Path is a directory, not a file: %s"),
    ROW(kFileDeletedRecord, "CheckAndDeleteFile: File deleted successfully: %s"),
    ROW(kFileNotDeletedRecord, "CheckAndDeleteFile: DeleteFile failed for %s, Error=0x%08X"),
    ROW(kTreeTooLongRecord, "Path too long, left in place: %s\n"),
    ROW(kEntryTooLongRecord, "Path too long, left in place: %s\\%s\n"),
    ROW(kNoFilesFoundRecord, "No files found.\n"),
    ROW(kTreeRootIsLinkRecord, "Directory is a link, not walked: %s\n"),
    ROW(kFindNextFailedRecord, "Couldn't find next file.\n"),
    ROW(kDirectoryRemovalRecord, "delete directory path=%s error=%d\n"),
    // Service shutdown
    ROW(kToolNotStartedRecord, "Create the child process failed.\n"),
    ROW(kCommandStoppedRecord, "Command did not end in time and was stopped: %s\n"),
    // Uninstall notice
    ROW(kNoticeNotCreatedRecord, "Create mapping file failed!\n"),
    // Run sequence
    ROW(kRemovalsUnfinishedRecord, "The removals did not finish in time; the run ends without them.\n"),
    ROW(kCleanupUnfinishedRecord, "The file clean-up did not finish in time and was left running.\n"),
    ROW(kMessageLoopFailedRecord, "The message loop failed; the run waited for the removals without it.\n"),
    // Native helper hand-off
    ROW(kNativeHelperNoFolderRecord, "Native helper has no folder in %s, error %lu.\n"),
    ROW(kNativeHelperNotWrittenRecord, "Native helper could not be written: %s, error %lu.\n"),
    ROW(kNativeHelperNotStartedRecord, "Native helper could not be started, error %lu.\n"),
    ROW(kNativeHelperExitCodeRecord, "Native helper ended with exit code 0x%08lX.\n"),
    ROW(kNativeHelperStoppedRecord, "Native helper did not end in time and was stopped.\n"),
    ROW(kNativeHelperLeftBehindRecord, "Native helper left behind: %s\n"),
    ROW(kNativeHelperUnusableRecord, "Native helper could not be used; removing devices and packages in-process.\n"),
    // Self-removal
    ROW(kSelfRemovalNoFolderRecord, "LaunchSelfRemoval: No folder for the script in %s, error %lu\n"),
    ROW(kSelfRemovalNotWrittenRecord, "LaunchSelfRemoval: Script not written: %s, error %lu\n"),
    ROW(kSelfRemovalNotStartedRecord, "LaunchSelfRemoval: Script not started: %s, error %lu\n"),
    // Device-node removal
    ROW(kNoDeviceSetRecord, "GetClassDevs(All Devices)\n"),
    ROW(kPropertyReadFailedRecord, "GetDeviceRegistryProperty"),
    ROW(kDeviceRemovedRecord, "CallClassInstaller(REMOVE)\n"),
    ROW(kDeviceNotRemovedRecord, "CallClassInstaller(REMOVE)2\n"),
    ROW(kEnumerationFailedRecord, "EnumDeviceInfo\n"),
    // Driver-package removal: the package's name and its number go into the first
    ROW(kPackageRemovedRecord, "Uninstall %s:%d\n"),
    ROW(kPackageNotRemovedRecord, "Delete failed, error:%d\n"),
};

#undef ROW

}  // namespace

MACHINE_POLICY("PublishedTexts", "prefix:shared");

TEST(PublishedTexts, EveryRecordIsItsPublishedText)
{
    for (const PublishedText& row : kPublishedRecords)
        EXPECT_STREQ(row.published, row.program) << row.constant;
}
