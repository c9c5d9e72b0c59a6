// Every published text of the program held to its row in the table (published_texts.h, in
// test_support), which writes each one out letter for letter. The other suites build their
// expectations from the program's constants, so a changed letter in one of them would change the
// program and its tests together and pass; these rows are what binds them to the published words.
// check_published_rows.py fails when a constant of the program has no row or no check here.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/file_cleanup.h"
#include "core/install_paths.h"
#include "driver/native_helper.h"
#include "core/run_outcome.h"
#include "core/run_sequence.h"
#include "core/self_removal.h"
#include "core/service_shutdown.h"
#include "core/system_kind.h"
#include "core/uninstall_notice.h"
#include "driver/device_removal.h"
#include "driver/devices_and_packages.h"
#include "driver/driver_packages.h"
#include "driver/hardware_ids.h"
#include "driver/registry_cleanup.h"
#include "published_texts.h"
#include "ui/progress_window.h"
#include "machine_policy.h"

namespace {

struct TextRow {
    const char* constant;
    const char* program;
    const char* published;
};

#define ROW(constant) {#constant, constant, published::constant}

const TextRow kTextRows[] = {
    // Install locations
    ROW(kProgramsFolder64BitSystem),
    ROW(kProgramsFolder32BitSystem),
    ROW(kServiceLogFolder),
    ROW(kServiceLogFileName),
    ROW(kInstallDirName),
    ROW(kInstallLogFileName),
    // Service shutdown
    ROW(kToolNotStartedRecord),
    ROW(kCommandStoppedRecord),
    // File clean-up
    ROW(kInvalidPathRecord),
    ROW(kFileAbsentRecord),
    ROW(kAttributesFailedRecord),
    ROW(kPathIsDirectoryRecord),
    ROW(kFileDeletedRecord),
    ROW(kFileNotDeletedRecord),
    ROW(kTreeTooLongRecord),
    ROW(kEntryTooLongRecord),
    ROW(kNoFilesFoundRecord),
    ROW(kTreeRootIsLinkRecord),
    ROW(kFindNextFailedRecord),
    ROW(kDirectoryRemovalRecord),
    // Uninstall notice
    ROW(kUninstallNoticeName),
    ROW(kNoticeNotCreatedRecord),
    // Run sequence
    ROW(kRemovalsUnfinishedRecord),
    ROW(kCleanupUnfinishedRecord),
    ROW(kMessageLoopFailedRecord),
    // System kind
    ROW(kHelper64BitWord),
    ROW(kHelper32BitWord),
    // Native helper hand-off
    ROW(kNativeHelperFolderPrefix),
    ROW(kNativeHelperFileName),
    ROW(kNativeHelperNoFolderRecord),
    ROW(kNativeHelperNotWrittenRecord),
    ROW(kNativeHelperNotStartedRecord),
    ROW(kNativeHelperExitCodeRecord),
    ROW(kNativeHelperStoppedRecord),
    ROW(kNativeHelperLeftBehindRecord),
    // Self-removal
    ROW(kSelfRemovalScriptName),
    ROW(kSelfRemovalFolderPrefix),
    ROW(kSelfRemovalInterpreterFileName),
    ROW(kSelfRemovalPauseFileName),
    ROW(kSelfRemovalRemoverFileName),
    ROW(kSelfRemovalScriptFormat),
    ROW(kSelfRemovalCommandFormat),
    ROW(kRemoverLineFormat),
    ROW(kRemoverWord),
    ROW(kSelfRemovalNoFolderRecord),
    ROW(kSelfRemovalNotWrittenRecord),
    ROW(kSelfRemovalNotStartedRecord),
    // Progress window
    ROW(kProgressWindowClassName),
    ROW(kProgressWindowTitle),
    ROW(kRegisterClassFailedText),
    // Device-node removal
    ROW(kNoDeviceSetRecord),
    ROW(kPropertyReadFailedRecord),
    ROW(kDeviceRemovedRecord),
    ROW(kDeviceNotRemovedRecord),
    ROW(kEnumerationFailedRecord),
    ROW(kDeviceNeedsRestartRecord),
    // The run's outcome
    ROW(kRunOutcomeSource),
    ROW(kRunOutcomeSummaryFormat),
    ROW(kRunOutcomeRefusedFormat),
    ROW(kRunOutcomeRestartText),
    ROW(kRunOutcomeNoRestartText),
    ROW(kRunOutcomeMoreFailuresFormat),
    ROW(kOutcomeFileName),
    // Devices and packages
    ROW(kNativeHelperUnusableRecord),
    // Driver-package removal
    ROW(kPackageRemovedRecord),
    ROW(kPackageNotRemovedRecord),
    // Registry clean-up
    ROW(kPolicyKey),
    ROW(kPolicyValue),
};

#undef ROW

void ExpectRow(const char* constant, size_t index, const char* program, const char* published)
{
    EXPECT_STREQ(published, program) << constant << "[" << index << "]";
}

void ExpectRow(const char* constant, size_t index, const ShutdownCommand& program,
               const published::Command& published)
{
    EXPECT_STREQ(published.toolFileName, program.toolFileName) << constant << "[" << index << "]";
    EXPECT_STREQ(published.commandLine, program.commandLine) << constant << "[" << index << "]";
}

void ExpectRow(const char* constant, size_t index, const AdapterId& program, const published::AdapterId& published)
{
    EXPECT_EQ(published.vendorId, program.vendorId) << constant << "[" << index << "]";
    EXPECT_EQ(published.productId, program.productId) << constant << "[" << index << "]";
}

// An array of the program against its rows: as many, in the same order.
template <typename Program, size_t programCount, typename Published, size_t publishedCount>
void ExpectRows(const char* constant, const Program (&program)[programCount],
                const Published (&published)[publishedCount])
{
    ASSERT_EQ(publishedCount, programCount) << constant;
    for (size_t i = 0; i < programCount; ++i) ExpectRow(constant, i, program[i], published[i]);
}

#define ROWS(constant) ExpectRows(#constant, constant, published::constant)

// The registry's wide paths, against rows that are ASCII.
std::wstring Widened(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

#define WIDE_ROW(constant) EXPECT_EQ(Widened(published::constant), std::wstring(constant)) << #constant

}  // namespace

MACHINE_POLICY("PublishedTexts", "prefix:shared");

TEST(PublishedTexts, EveryTextIsItsPublishedText)
{
    for (const TextRow& row : kTextRows)
        EXPECT_STREQ(row.published, row.program) << row.constant;
}

TEST(PublishedTexts, TheShutdownCommandsAreThePublishedOnesInTheirOrder)
{
    ROWS(kShutdownCommands);
}

TEST(PublishedTexts, ThePackageNamesAreThePublishedOnes)
{
    ROWS(kPackageNames);
}

TEST(PublishedTexts, TheHardwareIdsAreThePublishedOnes)
{
    ROWS(kAdapterIds);
    ROWS(kHardwareIdFormats);
}

TEST(PublishedTexts, TheOutcomeEventIdsAreThePublishedOnes)
{
    EXPECT_EQ(published::kRunOutcomeCleanEventId, kRunOutcomeCleanEventId);
    EXPECT_EQ(published::kRunOutcomeWarningEventId, kRunOutcomeWarningEventId);
}

TEST(PublishedTexts, TheUninstallEntriesAreThePublishedOnes)
{
    WIDE_ROW(kUninstallEntry64);
    WIDE_ROW(kUninstallEntry32);
}
