#include "machine_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "install_tree.h"
#include "installed_machine.h"
#include "machine_places.h"
#include "self_removal_wait.h"
#include "test_support.h"

static void ExpectPackageGoneWith(const MachineState& state, bool adapterNodesStay)
{
    EXPECT_EQ(0, state.servicesRegistered);
    EXPECT_EQ(0, state.serviceProcesses);
    EXPECT_FALSE(state.serviceLogExists);
    int adapters = 0, kept = 0;
    for (const PlantedDevice& device : PlantedDevices()) (device.mustGo ? adapters : kept) += 1;
    EXPECT_EQ(adapterNodesStay ? adapters : 0, state.adapterNodes) << "adapter nodes left";
    EXPECT_EQ(kept, state.keptPlantedNodes) << "a device node that is not the adapter's went";
    EXPECT_EQ(0, state.packageInfs);
    EXPECT_EQ(std::vector<std::string>{}, state.unreadableInfs) << "neither ours nor another's";
    std::vector<int> others;
    for (const PlantedPackage& package : PlantedPackages(MachineOptions()))
        if (!package.mustGo) others.push_back(package.oemNumber);
    EXPECT_EQ(others, state.otherInfNumbers) << "the unrelated oemN.inf there, by N";
    EXPECT_FALSE(state.policyValue);
    EXPECT_TRUE(state.policyNeighbour);
    EXPECT_FALSE(state.uninstallEntry);
    EXPECT_TRUE(state.uninstallNeighbour);
    EXPECT_TRUE(state.decoyInstallDir) << "the other Windows kind's folder went: "
                                       << Places().decoyInstallDir;
    EXPECT_TRUE(state.decoyUninstallEntry) << "the other Windows kind's entry went: "
                                           << Places().decoyUninstallEntry;
}

void ExpectPackageGone(const MachineState& state)
{
    ExpectPackageGoneWith(state, false);
}

void ExpectPackageGoneButItsDeviceNodes(const MachineState& state)
{
    ExpectPackageGoneWith(state, true);
}

static std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) text += item + "\n";
    return text;
}

void ExpectSelfRemoval(const UninstallRun& run)
{
    const std::string& dir = Places().installDir;
    double removedAfterMs = WaitForSelfRemoval(run.exitTime, kSelfRemovalBoundMs);
    EXPECT_GE(removedAfterMs, 0) << "still there " << kSelfRemovalBoundMs << " ms after the exit: install dir "
                                 << (DirectoryExists(dir) ? "left, holding:\n" + Joined(ListInstallTree(dir)) + "(end)\n"
                                                          : "gone\n")
                                 << "still there:\n" << Joined(PathsThere(SelfRemovalTargets()));
    if (removedAfterMs >= 0) {
        // From the script's last write, which its interpreter's start follows (the uninstaller's
        // exit may come seconds after it); from the uninstaller's start, which is earlier still,
        // when the harness never saw the script.
        const FILETIME& scriptBefore = run.scriptSeen ? run.scriptWritten : run.creationTime;
        double sinceScriptMs = removedAfterMs + MsBetween(scriptBefore, run.exitTime);
        EXPECT_GE(sinceScriptMs, 1500) << "removed before the script's two-second wait"
                                       << (run.scriptSeen ? "" : " (measured from the uninstaller's start: the "
                                                                 "script was never seen during the run)");
    }
}

void ExpectMachineUninstalled(const UninstallRun& run)
{
    ExpectSelfRemoval(run);
    ExpectPackageGone(ReadMachineState());
}
