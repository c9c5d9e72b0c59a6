// The installed machine after a run.
//   ExpectPackageGone(state)       the package gone, every neighbour still there
//   ExpectPackageGoneButItsDeviceNodes(state)   the same, but every adapter node still there (a
//                                  run whose removals the system refused)
//   ExpectSelfRemoval(run)         the install directory and the script go about two seconds after
//                                  the run's exit, not before
//   ExpectMachineUninstalled(run)  both, the state read once the script has done
//   kSelfRemovalBoundMs            how long after the exit the script may take: its interpreter
//                                  and its timeout start through qemu
#pragma once
#include "machine_state.h"
#include "uninstaller_run.h"

constexpr DWORD kSelfRemovalBoundMs = 30000;

void ExpectPackageGone(const MachineState& state);
void ExpectPackageGoneButItsDeviceNodes(const MachineState& state);
void ExpectSelfRemoval(const UninstallRun& run);
void ExpectMachineUninstalled(const UninstallRun& run);
