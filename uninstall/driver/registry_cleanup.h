// Registry clean-up: the connection-manager policy value and the installed-programs entry.
//   DeletePolicyValue()                    deletes "fMinimizeConnections"
//   RegistryCleanupCalls                   the bitness question the entry's path follows, so
//                                          that a test can ask either; kSystemRegistryCleanupCalls
//                                          asks Is64BitSystem (core/system_kind.h)
//   DeleteUninstallEntry(calls)            deletes the entry for the system's bitness
//   kPolicyKey, kPolicyValue               the policy's key (under HKEY_LOCAL_MACHINE) and value
//   kUninstallEntry64, kUninstallEntry32   the entry on 64-bit and on 32-bit Windows
// Nothing is logged and results are ignored.
#pragma once

extern const char kPolicyKey[];
extern const char kPolicyValue[];
extern const wchar_t kUninstallEntry64[];
extern const wchar_t kUninstallEntry32[];

void DeletePolicyValue();
struct RegistryCleanupCalls {
    // As Is64BitSystem: whether the entry is the WOW6432Node one.
    bool (*is64BitSystem)();
};

extern const RegistryCleanupCalls kSystemRegistryCleanupCalls;

void DeleteUninstallEntry(const RegistryCleanupCalls* calls);
