/*
 * Checks what the self-removal script and the uninstaller left on disk. ExpectSelfRemoval waits
 * for the targets to go, then bounds the time from below as well.
 */
#include "install_tree_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "install_tree.h"
#include "machine_places.h"
#include "self_removal_wait.h"
#include "test_support.h"

void ExpectOtherKindsFolderKept(const InstallTreeState& state)
{
    EXPECT_TRUE(state.decoyDirExists) << "the other Windows kind's folder went: "
                                      << Places().decoyInstallDir;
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
    // A negative result means the targets were still there when the bound ran out; the message
    // then lists what is left.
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
        // The wait is measured from the exit, so the time from the script's writing to the exit is
        // added. Written 600 ms before the exit and gone 1500 ms after it makes 2100 ms, which
        // passes; the limit of 1500 leaves half a second of slack under the two-second wait.
        double sinceScriptMs = removedAfterMs + MsBetween(scriptBefore, run.exitTime);
        EXPECT_GE(sinceScriptMs, 1500) << "removed before the script's two-second wait"
                                       << (run.scriptSeen ? "" : " (measured from the uninstaller's start: the "
                                                                 "script was never seen during the run)");
    }
}
