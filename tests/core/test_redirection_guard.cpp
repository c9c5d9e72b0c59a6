// RedirectionGuard at start: what is asked of the system, and that a system without the policy,
// or one that refuses it, only says so. Whether Windows then refuses a junction a user made is
// something only Windows can show: Wine 8 exports SetProcessMitigationPolicy but has no
// redirection trust to enforce.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/redirection_guard.h"
#include "machine_policy.h"

namespace {

// What the stand-in for SetProcessMitigationPolicy was asked, call by call.
struct PolicyRequest {
    int policy;
    std::vector<BYTE> buffer;
};

std::vector<PolicyRequest> gRequests;
BOOL gAnswer = TRUE;

BOOL WINAPI RecordingSetPolicy(int policy, void* buffer, SIZE_T length)
{
    const BYTE* bytes = (const BYTE*)buffer;
    gRequests.push_back({policy, std::vector<BYTE>(bytes, bytes + length)});
    if (!gAnswer) SetLastError(ERROR_INVALID_PARAMETER);
    return gAnswer;
}

struct GuardRow {
    const char* name;
    SetMitigationPolicyFunction set;
    BOOL answer;
    int result;
    size_t requests;
};

void PrintTo(const GuardRow& row, std::ostream* out)
{
    *out << row.name;
}

const GuardRow kGuardRows[] = {
    {"SystemTakesIt", RecordingSetPolicy, TRUE, kGuardOn, 1},
    // Windows before 10 22H2 knows the function but not the policy.
    {"SystemRefusesIt", RecordingSetPolicy, FALSE, kGuardRefused, 1},
    // Windows 7 has no such function.
    {"SystemHasNoSuchFunction", NULL, TRUE, kGuardAbsent, 0},
};

// The function the row's system has, handed to the guard as where it finds it.
SetMitigationPolicyFunction gRowSet = NULL;

SetMitigationPolicyFunction RowSetPolicy()
{
    return gRowSet;
}

}  // namespace

// The rows feed the lookup's answers; the case on this machine (RedirectionGuardHere) sets the
// test process's own policy, so it runs in a process of its own.
MACHINE_POLICY("Start/RedirectionGuard", "prefix:shared");

class RedirectionGuard : public ::testing::TestWithParam<GuardRow> {};

// The one request is the documented one: ProcessRedirectionTrustPolicy (16 in
// PROCESS_MITIGATION_POLICY) with PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY, a DWORD whose
// low bit is EnforceRedirectionTrust, and nothing else set (the next bit only audits).
TEST_P(RedirectionGuard, AsksForEnforcementAndSaysHowItWent)
{
    const GuardRow& row = GetParam();
    gRequests.clear();
    gAnswer = row.answer;

    gRowSet = row.set;
    const RedirectionGuardCalls calls = {.findSetMitigationPolicy = RowSetPolicy};
    EXPECT_EQ(row.result, EnableRedirectionGuard(&calls));

    ASSERT_EQ(row.requests, gRequests.size());
    for (const PolicyRequest& request : gRequests) {
        EXPECT_EQ(16, request.policy);
        EXPECT_EQ((int)ProcessRedirectionTrustPolicy, request.policy) << "the SDK's enumeration";
        ASSERT_EQ(sizeof(PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY), request.buffer.size());
        PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY asked;
        memcpy(&asked, request.buffer.data(), sizeof asked);
        EXPECT_EQ(1u, (unsigned)asked.EnforceRedirectionTrust);
        EXPECT_EQ(0u, (unsigned)asked.AuditRedirectionTrust);
        EXPECT_EQ(0x1u, (unsigned)asked.Flags);
    }
}

INSTANTIATE_TEST_SUITE_P(Start, RedirectionGuard, ::testing::ValuesIn(kGuardRows),
                         [](const ::testing::TestParamInfo<GuardRow>& info) {
                             return std::string(info.param.name);
                         });

// On this machine the system's own function is found and its answer passed on: Wine 8 exports
// SetProcessMitigationPolicy from kernel32. (On Windows 10 before 22H2 the answer is
// kGuardRefused, on Windows 7 kGuardAbsent; only a Windows machine can show those.)
TEST(RedirectionGuardHere, TakesTheSystemsOwnFunction)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_TRUE(kernel != NULL);
    FARPROC exported = GetProcAddress(kernel, "SetProcessMitigationPolicy");
    ASSERT_TRUE(exported != NULL) << "this machine has no SetProcessMitigationPolicy: nothing to compare";
    DWORD flags = kEnforceRedirectionTrust;
    BOOL direct = ((SetMitigationPolicyFunction)(void*)exported)(kRedirectionTrustPolicy, &flags, sizeof flags);
    EXPECT_EQ(direct ? kGuardOn : kGuardRefused, EnableRedirectionGuard(&kSystemRedirectionGuardCalls));
}
