// RedirectionGuard: this elevated process follows no junction or symbolic link that a
// non-administrator made (Windows 10 22H2 and Windows 11 enforce it; older systems and Wine lack
// the policy or refuse it, and the run goes on as before: the clean-up's own link checks hold
// there alone).
//   SetMitigationPolicyFunction          SetProcessMitigationPolicy's shape, so that a test can
//                                        stand in for the system's
//   kRedirectionTrustPolicy              ProcessRedirectionTrustPolicy in PROCESS_MITIGATION_POLICY
//   kEnforceRedirectionTrust             EnforceRedirectionTrust, the low bit of the policy's flags
//   EnableRedirectionGuardWith(set)      asks set for the enforcing policy; kGuardOn, kGuardAbsent
//                                        (no such function) or kGuardRefused (the system said no)
//   EnableRedirectionGuard()             the same with kernel32's own, where it exports one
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

int EnableRedirectionGuardWith(SetMitigationPolicyFunction setMitigationPolicy);
int EnableRedirectionGuard();
