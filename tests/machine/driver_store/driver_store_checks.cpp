/*
 * Checks a driver store reading against the planted table.
 */
#include "driver_store_checks.h"

#include <gtest/gtest.h>

#include "planted_packages.h"

void ExpectPackageInfsGone(const DriverStoreState& state)
{
    EXPECT_EQ(0, state.packageInfs);
    EXPECT_EQ(std::vector<std::string>{}, state.unreadableInfs) << "neither ours nor another's";
    std::vector<int> others;
    // Default options give the usual table, so the unrelated numbers expected are 0, 1, 2 and 6,
    // in the ascending order the reading uses.
    for (const PlantedPackage& package : PlantedPackages(MachineOptions()))
        if (!package.mustGo) others.push_back(package.oemNumber);
    EXPECT_EQ(others, state.otherInfNumbers) << "the unrelated oemN.inf there, by N";
}
