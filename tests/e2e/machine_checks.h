// The installed machine after a run.
//   ExpectPackageGone(state)      the package gone, every neighbour still there
//   ExpectPackageGoneButItsDeviceNodes(state)   the same, but every adapter node still there (a
//                                 run whose removals the system refused)
//   ExpectSelfRemoval()           the install directory and the script go about two seconds after
//                                 the exit, not before
//   ExpectMachineUninstalled()    both, the state read once the script has done
#pragma once
#include "machine_state.h"

void ExpectPackageGone(const MachineState& state);
void ExpectPackageGoneButItsDeviceNodes(const MachineState& state);
void ExpectSelfRemoval();
void ExpectMachineUninstalled();
