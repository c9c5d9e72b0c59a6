// Uninstall notice: the named shared memory that tells the package's components an uninstall runs.
//   UninstallNotice, NoticeWords     the handles held by the worker; the 8-byte layout
//   kUninstallNoticeName             "Global\TarveqProcMsg"
//   kNoticeFullAccess, kNoticeReadWriteAccess
//                                    the rights its DACL grants (SYSTEM and Administrators full,
//                                    Authenticated Users read and write, nobody else)
//   kNoticeNotCreatedRecord          the record of an object that could not be made or opened
//   OpenUninstallNotice(journal, notice)
//                                    creates or opens the object, writes command 1 and ack 0
//   CloseUninstallNotice(notice, calls)
//                                    waits a moment for ack (kNoticeAckSleep..., in
//                                    core/time_limits.h), then releases both
//   UninstallNoticeCalls             the wait's sleep, so that a test can count it;
//                                    kSystemUninstallNoticeCalls the system's
//   WaitForNoticeAck(view, calls)    that wait; returns the sleeps made
#pragma once
#include <windows.h>

struct NoticeWords {
    volatile LONG command;
    volatile LONG ack;
};

struct UninstallNotice {
    HANDLE mapping;
    NoticeWords* view;
};

extern const char kUninstallNoticeName[];
constexpr char kNoticeNotCreatedRecord[] = "Create mapping file failed!\n";

// The specific rights that GENERIC_ALL and GENERIC_READ | GENERIC_WRITE stand for on a section,
// so the DACL reads back the same on every system.
enum : DWORD {
    kNoticeFullAccess = SECTION_ALL_ACCESS,
    kNoticeReadWriteAccess = READ_CONTROL | SECTION_QUERY | SECTION_MAP_READ | SECTION_MAP_WRITE,
};

struct RunJournal;

void OpenUninstallNotice(RunJournal* journal, UninstallNotice* notice);
struct UninstallNoticeCalls {
    // As Sleep: the wait between two looks at the ack.
    void(WINAPI* sleep)(DWORD milliseconds);
};

extern const UninstallNoticeCalls kSystemUninstallNoticeCalls;

void CloseUninstallNotice(UninstallNotice notice, const UninstallNoticeCalls* calls);
int WaitForNoticeAck(const NoticeWords* view, const UninstallNoticeCalls* calls);
