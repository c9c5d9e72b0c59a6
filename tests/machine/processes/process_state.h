// The processes' part of the machine's state (the services' and the notice reader's own are in
// their parts).
//   ProcessState, ReadProcessState()   how many uninstall.exe processes run
#pragma once

struct ProcessState {
    int uninstallers = 0;
};

ProcessState ReadProcessState();
