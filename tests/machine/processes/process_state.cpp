/*
 * Counts by image name alone, wherever the image lies; -1 means no process snapshot.
 */
#include "process_state.h"

#include "processes.h"

ProcessState ReadProcessState()
{
    ProcessState state;
    state.uninstallers = CountProcessesByImageName("uninstall.exe");
    return state;
}
