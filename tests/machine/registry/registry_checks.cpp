/*
 * Uses expectations that do not end the test, so one run shows every entry that wrongly stayed or
 * went.
 */
#include "registry_checks.h"

#include <gtest/gtest.h>

#include "machine_places.h"

void ExpectRegistryEntriesGone(const RegistryState& state)
{
    EXPECT_FALSE(state.policyValue);
    EXPECT_TRUE(state.policyNeighbour);
    EXPECT_FALSE(state.uninstallEntry);
    EXPECT_TRUE(state.uninstallNeighbour);
    EXPECT_TRUE(state.decoyUninstallEntry) << "the other Windows kind's entry went: "
                                           << Places().decoyUninstallEntry;
}
