// Registry clean-up against the prefix's registry, on the 64-bit prefix, as an x86_64 program and
// as the 32-bit (WOW64) program that ships. The entries are made and looked at in the 64-bit view,
// where "SOFTWARE\WOW6432Node\..." is the key a 32-bit program sees as "SOFTWARE\...": the same key
// the shipped program deletes.
#include <gtest/gtest.h>

#include "core/install_paths.h"
#include "core/system_kind.h"
#include "driver/registry_cleanup.h"
#include "machine_policy.h"
#include "registry_entries.h"
#include "test_support.h"

namespace {

const std::string kPolicy = kPolicyKeyPath;
const std::string kWow64Entry = kUninstallEntryWow64Path;
const std::string kNativeEntry = kUninstallEntryNativePath;

void ExpectNoLog(const std::string& log)
{
    EXPECT_FALSE(FileExists(log)) << "the registry clean-up records nothing";
}

}  // namespace

TEST(RegistryCleanup, DeletesOnlyTheMinimizeConnectionsValue)
{
    ASSERT_TRUE(CreatePolicyKey(true));
    ASSERT_TRUE(ValueExists(kPolicy, kPolicyValueName));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "policy_value");

    DeletePolicyValue(&journal);

    EXPECT_FALSE(ValueExists(kPolicy, kPolicyValueName));
    EXPECT_TRUE(ValueExists(kPolicy, kPolicyOtherValueName));
    EXPECT_TRUE(KeyExists(kPolicy));
    ExpectNoLog(log);
    DeleteKeyTree(kPolicy);
}

TEST(RegistryCleanup, MissingPolicyKeyOrValuePassesSilently)
{
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "policy_missing");
    DeleteKeyTree(kPolicy);
    DeletePolicyValue(&journal);
    EXPECT_FALSE(KeyExists(kPolicy)) << "nothing is created";

    ASSERT_TRUE(CreatePolicyKey(false));
    DeletePolicyValue(&journal);
    EXPECT_TRUE(ValueExists(kPolicy, kPolicyOtherValueName));
    ExpectNoLog(log);
    DeleteKeyTree(kPolicy);
}

TEST(RegistryCleanup, UninstallEntryGoesWholeAndOnlyForThisBitness)
{
    ASSERT_TRUE(Is64BitSystem()) << "the test prefix is a 64-bit Wine";
    ASSERT_TRUE(CreateUninstallEntry(kWow64Entry));
    ASSERT_TRUE(CreateUninstallEntry(kNativeEntry));
    ASSERT_TRUE(KeyExists(kWow64Entry + "\\Components\\Driver"));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "uninstall_entry");

    DeleteUninstallEntry(&journal, Is64BitSystem());

    EXPECT_FALSE(KeyExists(kWow64Entry));
    EXPECT_TRUE(KeyExists("SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_TRUE(KeyExists(kNativeEntry + "\\Components\\Driver"));
    EXPECT_TRUE(ValueExists(kNativeEntry, "DisplayName"));
    ExpectNoLog(log);

    DeleteUninstallEntry(&journal, Is64BitSystem());  // already gone: nothing happens
    ExpectNoLog(log);
    DeleteKeyTree(kNativeEntry);
}

// The 32-bit Windows machine's uninstall entry has no WOW6432Node in its path: the case runs
// there (the WOW64 process of the 64-bit machine skips it).
MACHINE_POLICY("RegistryCleanupFor32BitWindows", "on:win64 on:win32");

// A test suite of its own, so that the entry where it skips (the 32-bit suite on the 64-bit
// machine) shows as skipped; the 32-bit tree also runs it on the 32-bit Windows machine.
TEST(RegistryCleanupFor32BitWindows, TheEntryWithoutWow6432NodeGoes)
{
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64)
        GTEST_SKIP() << "a WOW64 process reaches the WOW6432Node entry by either path; the 32-bit "
                        "Windows machine's entry shows this branch";
    ASSERT_TRUE(CreateUninstallEntry(kWow64Entry));
    ASSERT_TRUE(CreateUninstallEntry(kNativeEntry));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "uninstall_entry_32");

    DeleteUninstallEntry(&journal, false);

    EXPECT_FALSE(KeyExists(kNativeEntry));
    EXPECT_TRUE(KeyExists("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_TRUE(KeyExists(kWow64Entry + "\\Components\\Driver"));
    ExpectNoLog(log);
    DeleteKeyTree(kWow64Entry);
}
