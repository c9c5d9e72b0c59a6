// Entry point of the uninstaller. The command line is ignored: every run is the same run.
#include <windows.h>

#include "core/run_sequence.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    return RunUninstall(instance, showCommand, &kSystemRunHooks);
}
