// RedirectionGuard: this elevated process follows no junction or symbolic link that a
// non-administrator made (Windows 10 22H2 and Windows 11 enforce it; older systems and Wine lack
// the policy or refuse it, and the run goes on as before: the clean-up's own link checks hold
// there alone).
//   SetMitigationPolicyFunction          SetProcessMitigationPolicy's shape
//   RedirectionGuardCalls                where that function comes from, so that a test can stand
//                                        in for the system's; kSystemRedirectionGuardCalls
//                                        kernel32's own, where it exports one
//   kRedirectionTrustPolicy              ProcessRedirectionTrustPolicy in PROCESS_MITIGATION_POLICY
//   kEnforceRedirectionTrust             EnforceRedirectionTrust, the low bit of the policy's flags
//   EnableRedirectionGuard(calls)        asks the function the calls find for the enforcing
//                                        policy; kGuardOn, kGuardAbsent (no such function) or
//                                        kGuardRefused (the system said no)
#pragma once
#include <windows.h>

typedef BOOL(WINAPI* SetMitigationPolicyFunction)(int policy, void* buffer, SIZE_T length);

enum { kRedirectionTrustPolicy = 16 };
enum { kEnforceRedirectionTrust = 0x1 };

enum {
    kGuardOn = 0,
    kGuardAbsent = -1,
    kGuardRefused = -2,
};

struct RedirectionGuardCalls {
    // SetProcessMitigationPolicy where the system has it, NULL where it has not.
    SetMitigationPolicyFunction (*findSetMitigationPolicy)();
};

extern const RedirectionGuardCalls kSystemRedirectionGuardCalls;

int EnableRedirectionGuard(const RedirectionGuardCalls* calls);
