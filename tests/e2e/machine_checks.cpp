#include "machine_checks.h"

static void ExpectPackageGoneWith(const MachineState& state, bool adapterNodesStay)
{
    ExpectServicesGone(state.services);
    ExpectAdapterNodesGone(state.deviceNodes, adapterNodesStay);
    ExpectPackageInfsGone(state.driverStore);
    ExpectRegistryEntriesGone(state.registry);
    ExpectOtherKindsFolderKept(state.installTree);
}

void ExpectPackageGone(const MachineState& state)
{
    ExpectPackageGoneWith(state, false);
}

void ExpectPackageGoneButItsDeviceNodes(const MachineState& state)
{
    ExpectPackageGoneWith(state, true);
}

void ExpectMachineUninstalled(const UninstallRun& run)
{
    ExpectSelfRemoval(run);
    ExpectPackageGone(ReadMachineState());
}
