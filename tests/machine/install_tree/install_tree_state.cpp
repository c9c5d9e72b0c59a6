/*
 * Reads the install tree from disk into one InstallTreeState, counting entries only when the
 * install directory exists.
 */
#include "install_tree_state.h"

#include <windows.h>

#include <string>

#include "install_tree.h"
#include "machine_places.h"
#include "planted_tree.h"
#include "self_removal_wait.h"
#include "test_support.h"

// Every entry under the install directory, spared .log entries counted apart.
static void CountInstallTree(InstallTreeState* state)
{
    for (const std::string& entry : ListInstallTree(Places().installDir)) {
        bool folder = entry.back() == '\\';
        std::string name = folder ? entry.substr(0, entry.size() - 1) : entry;
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".log") == 0) ++state->logFiles;
        if (folder) ++state->dirs;
        else ++state->files;
    }
}

InstallTreeState ReadInstallTreeState()
{
    const MachinePlaces& places = Places();
    InstallTreeState state;
    state.exists = PathExists(places.installDir);
    if (state.exists) CountInstallTree(&state);
    state.installLogExists = PathExists(places.installLogPath);
    state.scriptExists = PathExists(SelfRemovalScriptPath());
    // Looks for the file inside the folder, so an emptied folder reads as gone.
    state.decoyDirExists = PathExists(places.decoyInstallDir + "\\" + kDecoyFile);
    return state;
}
