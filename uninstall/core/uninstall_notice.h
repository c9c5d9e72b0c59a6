// Uninstall notice: the named shared memory that tells the package's components an uninstall runs.
//   UninstallNotice, NoticeWords     the handles held by the worker; the 8-byte layout
//   kUninstallNoticeName             "Global\TarveqProcMsg"
//   OpenUninstallNotice(notice)      creates or opens the object, writes command 1 and ack 0
//   CloseUninstallNotice(notice)     waits at most two 1 ms sleeps for ack, then releases both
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

void OpenUninstallNotice(UninstallNotice* notice);
void CloseUninstallNotice(UninstallNotice notice);
