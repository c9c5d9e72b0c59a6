// RedirectionGuard, switched on once at start, before any path of the machine is opened.
#include "core/redirection_guard.h"

int EnableRedirectionGuardWith(SetMitigationPolicyFunction setMitigationPolicy)
{
    if (!setMitigationPolicy) return kGuardAbsent;
    // PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY is one DWORD of flags.
    DWORD flags = kEnforceRedirectionTrust;
    return setMitigationPolicy(kRedirectionTrustPolicy, &flags, sizeof flags) ? kGuardOn : kGuardRefused;
}

int EnableRedirectionGuard()
{
    // Taken by name: Windows 7 has no SetProcessMitigationPolicy, and an import of it would keep
    // the program from loading there. Systems before the policy reject its number.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SetMitigationPolicyFunction setMitigationPolicy =
        kernel ? (SetMitigationPolicyFunction)(void*)GetProcAddress(kernel, "SetProcessMitigationPolicy")
               : NULL;
    return EnableRedirectionGuardWith(setMitigationPolicy);
}
