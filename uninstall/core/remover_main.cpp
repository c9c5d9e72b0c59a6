// The remover: run by the self-removal script after the uninstaller's exit, it removes what is
// left of the install directory through the handle the uninstaller's clean-up checked and handed
// down (core/self_removal.h). Its only input is that handle and the uninstaller's process, on its
// command line; it names no path.
#include <windows.h>

#include "core/redirection_guard.h"
#include "core/self_removal.h"
#include "core/system_dlls.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // A crash ends it at once instead of waiting in an error dialog nobody sees.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    LimitDllSearchToSystem();
    EnableRedirectionGuard(&kSystemRedirectionGuardCalls);
    DWORD exitCode = RemoverMain(GetCommandLineA());
    // Past its bound the walk's thread may hold a lock the C runtime's exit would wait for.
    if (exitCode == kRemoverWalkStopped) TerminateProcess(GetCurrentProcess(), exitCode);
    return (int)exitCode;
}
