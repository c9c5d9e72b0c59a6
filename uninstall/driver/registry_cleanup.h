// Registry clean-up: the connection-manager policy value and the installed-programs entry.
//   DeletePolicyValue()                    deletes "fMinimizeConnections"
//   RegistryCleanupCalls                   the bitness question the entry's path follows, so
//                                          that a test can ask either; kSystemRegistryCleanupCalls
//                                          asks Is64BitSystem (core/system_kind.h)
//   DeleteUninstallEntry(calls)            deletes the entry for the system's bitness
// Nothing is logged and results are ignored.
#pragma once

void DeletePolicyValue();
struct RegistryCleanupCalls {
    // As Is64BitSystem: whether the entry is the WOW6432Node one.
    bool (*is64BitSystem)();
};

extern const RegistryCleanupCalls kSystemRegistryCleanupCalls;

void DeleteUninstallEntry(const RegistryCleanupCalls* calls);
