/*
 * Only looks, changing nothing. The policy value and its neighbour share one key, so losing the
 * whole key shows as both being false.
 */
#include "registry_state.h"

#include "machine_places.h"
#include "registry_entries.h"

RegistryState ReadRegistryState()
{
    const MachinePlaces& places = Places();
    RegistryState state;
    state.policyValue = ValueExists(kPolicyKeyPath, kPolicyValueName);
    state.policyNeighbour = ValueExists(kPolicyKeyPath, kPolicyOtherValueName);
    state.uninstallEntry = KeyExists(places.uninstallEntry);
    state.uninstallNeighbour = KeyExists(places.neighbourEntry);
    state.decoyUninstallEntry = KeyExists(places.decoyUninstallEntry);
    return state;
}
