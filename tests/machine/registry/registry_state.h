// The registry's part of the machine's state.
//   RegistryState, ReadRegistryState()   the policy value and its neighbour, the package's entry
//                                        and its neighbour, the other Windows kind's entry
#pragma once

struct RegistryState {
    bool policyValue = false, policyNeighbour = false;
    bool uninstallEntry = false, uninstallNeighbour = false;
    bool decoyUninstallEntry = false;  // the other kind's
};

RegistryState ReadRegistryState();
