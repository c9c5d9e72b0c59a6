// RedirectionGuard, switched on once at start, before any path of the machine is opened.
#include "core/redirection_guard.h"

#include "core/system_dlls.h"

// Taken by name: Windows 7 has no SetProcessMitigationPolicy, and an import of it would keep the
// program from loading there. Systems before the policy reject its number.
static SetMitigationPolicyFunction ExportedSetMitigationPolicy()
{
    return OptionalKernelExport<SetMitigationPolicyFunction>("SetProcessMitigationPolicy");
}

const RedirectionGuardCalls kSystemRedirectionGuardCalls = {
    .findSetMitigationPolicy = ExportedSetMitigationPolicy,
};

int EnableRedirectionGuard(const RedirectionGuardCalls* calls)
{
    SetMitigationPolicyFunction setMitigationPolicy = calls->findSetMitigationPolicy();
    if (!setMitigationPolicy) return kGuardAbsent;
    // PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY is one DWORD of flags.
    DWORD flags = kEnforceRedirectionTrust;
    return setMitigationPolicy(kRedirectionTrustPolicy, &flags, sizeof flags) ? kGuardOn : kGuardRefused;
}
