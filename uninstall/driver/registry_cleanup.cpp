// Registry clean-up: the connection-manager policy value and the installed-programs entry.
// Both go through the registry view a 32-bit process gets by default; results are ignored.
#include "driver/registry_cleanup.h"

#include <windows.h>

#include "core/run_outcome.h"

const char kPolicyKey[] = "SOFTWARE\\Policies\\Microsoft\\Windows\\WcmSvc\\GroupPolicy";
const char kPolicyValue[] = "fMinimizeConnections";
const wchar_t kUninstallEntry64[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TARVEQ5830";
const wchar_t kUninstallEntry32[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TARVEQ5830";

void DeletePolicyValue(RunJournal* journal)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPolicyKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    if (RegDeleteValueA(key, kPolicyValue) == ERROR_SUCCESS) CountOutcome(journal, kRegistryEntriesDeleted);
    RegCloseKey(key);
}

void DeleteUninstallEntry(RunJournal* journal, bool is64BitSystem)
{
    if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, is64BitSystem ? kUninstallEntry64 : kUninstallEntry32) == ERROR_SUCCESS)
        CountOutcome(journal, kRegistryEntriesDeleted);
}
