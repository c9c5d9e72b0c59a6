// PLACEHOLDER: to be implemented
#include "core/uninstall_notice.h"
const char kUninstallNoticeName[] = "Global\\TarveqProcMsg";
void OpenUninstallNotice(UninstallNotice*) {}
void CloseUninstallNotice(UninstallNotice) {}
