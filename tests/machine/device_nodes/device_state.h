// The device nodes' part of the machine's state.
//   DeviceNodeState, ReadDeviceNodeState()   the planted nodes still there, those that must go
//                                            and those that must stay counted apart, and every
//                                            node an all-classes enumeration lists
#pragma once

struct DeviceNodeState {
    int adapters = 0;     // planted nodes that must go and are still there
    int keptPlanted = 0;  // planted nodes that must stay and are still there
    int all = 0;
};

DeviceNodeState ReadDeviceNodeState();
