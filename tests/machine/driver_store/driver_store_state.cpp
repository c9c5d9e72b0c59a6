/*
 * Probes the oemN.inf paths for N from 0 to 999 and sorts each file found into the package's,
 * another's or unreadable.
 */
#include "driver_store_state.h"

#include <windows.h>

#include "driver_store.h"
#include "planted_packages.h"
#include "test_support.h"

// A case-sensitive search for the name right after an equals sign and one space; a name in other
// letter case does not count as the package's.
static bool NamesPackage(const std::string& infText, const char* name)
{
    return infText.find(std::string("= ") + name) != std::string::npos;
}

DriverStoreState ReadDriverStoreState()
{
    DriverStoreState state;
    for (int n = 0; n < 1000; ++n) {
        std::string path = OemInfPath(n), text;
        if (!PathExists(path)) continue;
        // One that cannot be read is neither ours nor another's: it is named, not guessed.
        if (!ReadWholeFile(path, &text)) {
            state.unreadableInfs.push_back(path + " (error " + WindowsErrorText(GetLastError()) + ")");
            continue;
        }
        bool ours = false;
        for (const char* name : kInstalledPackageNames) ours = ours || NamesPackage(text, name);
        if (ours) {
            ++state.packageInfs;
        } else {
            ++state.otherInfs;
            state.otherInfNumbers.push_back(n);
        }
    }
    return state;
}
