// The installed machine after a run: each behaviour's checks (tests/machine/<behaviour>), in a
// list.
//   ExpectPackageGone(state)       the package gone, every neighbour still there
//   ExpectPackageGoneButItsDeviceNodes(state)   the same, but every adapter node still there (a
//                                  run whose removals the system refused)
//   ExpectMachineUninstalled(run)  the self-removal (install_tree_checks.h: ExpectSelfRemoval) and
//                                  the package gone, the state read once the script has done
#pragma once
#include "device_checks.h"
#include "driver_store_checks.h"
#include "install_tree_checks.h"
#include "machine_state.h"
#include "notice_checks.h"
#include "registry_checks.h"
#include "service_checks.h"
#include "uninstaller_run.h"

void ExpectPackageGone(const MachineState& state);
void ExpectPackageGoneButItsDeviceNodes(const MachineState& state);
void ExpectMachineUninstalled(const UninstallRun& run);
