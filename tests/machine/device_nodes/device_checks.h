// The device nodes after a run.
//   ExpectAdapterNodesGone(state, adapterNodesStay)   every adapter node gone (or, for a run whose
//                                    removals the system refused, every one still there), and
//                                    every planted node that is not the adapters' still there
#pragma once
#include "device_state.h"

void ExpectAdapterNodesGone(const DeviceNodeState& state, bool adapterNodesStay);
