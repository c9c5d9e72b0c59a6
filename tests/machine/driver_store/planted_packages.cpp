/*
 * Decides which oemN.inf files a test machine holds and writes them. Without a requested count the
 * table is a fixed set of seven; otherwise filler packages come first and the package's own take
 * the highest numbers.
 */
#include "planted_packages.h"

#include <windows.h>

#include <algorithm>

#include "driver_store.h"
#include "published_texts.h"
#include "test_support.h"

static const char* const kOtherPackages[] = {"Quillmesh Bluetooth", "Ostrel Print Class",
                                             "tarveqwlan650 (lower case)", "Ferrowyn Audio"};

const char* const kInstalledPackageNames[3] = {published::kPackageNames[0], published::kPackageNames[1],
                                               published::kPackageNames[2]};

std::vector<PlantedPackage> PlantedPackages(const MachineOptions& options)
{
    std::vector<PlantedPackage> packages;
    if (options.oemInfFiles < 0) {
        // Unrelated packages before and after the three, as years of driver installs leave them.
        packages = {{0, kOtherPackages[0], false}, {1, kOtherPackages[1], false},
                    {2, kOtherPackages[2], false}, {3, kInstalledPackageNames[0], true},
                    {4, kInstalledPackageNames[1], true},    {5, kInstalledPackageNames[2], true},
                    {6, kOtherPackages[3], false}};
        return packages;
    }
    // With 10 files asked for, fillers take 0 to 6 and the package's three take 7 to 9. With 2
    // there are no fillers and only the first two names are planted; with 0 the table is empty.
    // Requests above 600 are cut to 600.
    int total = std::min(options.oemInfFiles, 600);
    int ours = std::min(total, 3);
    for (int n = 0; n < total - ours; ++n)
        packages.push_back({n, "Benchmark Filler " + std::to_string(n), false});
    for (int i = 0; i < ours; ++i) packages.push_back({total - ours + i, kInstalledPackageNames[i], true});
    return packages;
}

bool PlantDriverPackages(const MachineOptions& options, std::string* problem)
{
    // The first failed write ends the step; files already written stay.
    for (const PlantedPackage& package : PlantedPackages(options))
        if (!WriteOemInf(package.oemNumber, PackageInfText(package.packageName))) {
            if (problem) *problem = OemInfPath(package.oemNumber) + ": error " + WindowsErrorText(GetLastError());
            return false;
        }
    return true;
}
