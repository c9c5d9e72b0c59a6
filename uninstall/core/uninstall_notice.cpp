// Uninstall notice: a pagefile-backed section in the global namespace, so services of session 0
// see the same object, with an explicit DACL (a null DACL would let anyone change or drop it).
#include "core/uninstall_notice.h"

#include <string.h>

#include "core/activity_log.h"
#include "core/time_limits.h"

const char kUninstallNoticeName[] = "Global\\TarveqProcMsg";

struct NoticeSecurity {
    SECURITY_DESCRIPTOR descriptor;
    DWORD acl[64];  // room for the ACL header and three ACEs with their SIDs, DWORD-aligned
    BYTE sids[3][SECURITY_MAX_SID_SIZE];
};

static bool BuildNoticeSecurity(NoticeSecurity* security)
{
    static const WELL_KNOWN_SID_TYPE kTrustees[3] = {WinLocalSystemSid, WinBuiltinAdministratorsSid,
                                                     WinAuthenticatedUserSid};
    static const DWORD kRights[3] = {kNoticeFullAccess, kNoticeFullAccess, kNoticeReadWriteAccess};
    ACL* acl = (ACL*)security->acl;
    if (!InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !InitializeAcl(acl, sizeof security->acl, ACL_REVISION))
        return false;
    for (int i = 0; i < 3; ++i) {
        DWORD sidSize = sizeof security->sids[i];
        if (!CreateWellKnownSid(kTrustees[i], NULL, security->sids[i], &sidSize) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, kRights[i], security->sids[i]))
            return false;
    }
    return SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE) != FALSE;
}

void OpenUninstallNotice(RunJournal* journal, UninstallNotice* notice)
{
    notice->mapping = NULL;
    notice->view = NULL;
    // Without the DACL the object is not made at all rather than made open to everyone.
    NoticeSecurity security;
    memset(&security, 0, sizeof security);
    HANDLE mapping = NULL;
    if (BuildNoticeSecurity(&security)) {
        SECURITY_ATTRIBUTES attributes;
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = &security.descriptor;
        attributes.bInheritHandle = FALSE;
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                     sizeof(NoticeWords), kUninstallNoticeName);
    }
    if (!mapping) {
        LogFailure(journal, "%s", kNoticeNotCreatedRecord);
        return;
    }
    notice->mapping = mapping;
    notice->view = (NoticeWords*)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (notice->view) {
        notice->view->command = 1;
        notice->view->ack = 0;
    }
}

const UninstallNoticeCalls kSystemUninstallNoticeCalls = {
    .sleep = Sleep,
};

int WaitForNoticeAck(const NoticeWords* view, const UninstallNoticeCalls* calls)
{
    int waits = 0;
    while (view->ack != 1 && waits < kNoticeAckSleepCount) {
        calls->sleep(kNoticeAckSleepMs);
        ++waits;
    }
    return waits;
}

void CloseUninstallNotice(UninstallNotice notice, const UninstallNoticeCalls* calls)
{
    if (!notice.mapping) return;
    if (notice.view) {
        WaitForNoticeAck(notice.view, calls);
        UnmapViewOfFile(notice.view);
    }
    CloseHandle(notice.mapping);
}
