// The services' part of the machine's state.
//   ServiceState, ReadServiceState()   how many of the three the service manager knows and runs,
//                                      how many of their images run, and whether their log is there
#pragma once

struct ServiceState {
    int registered = 0, running = 0;
    int processes = 0;  // running processes of the three images
    bool logExists = false;
};

ServiceState ReadServiceState();
