#include "planted_services.h"

#include <windows.h>

#include "machine_places.h"
#include "published_texts.h"
#include "services.h"
#include "test_support.h"

namespace {

// A published folder and file name joined when compiled: a constant like the other places'
// texts, there before any static initialiser reads it.
template <size_t folderSize, size_t nameSize>
struct JoinedPath {
    char text[folderSize + nameSize] = {};
};

template <size_t folderSize, size_t nameSize>
constexpr JoinedPath<folderSize, nameSize> Joined(const char (&folder)[folderSize], const char (&name)[nameSize])
{
    JoinedPath<folderSize, nameSize> joined;
    for (size_t i = 0; i + 1 < folderSize; ++i) joined.text[i] = folder[i];
    joined.text[folderSize - 1] = '\\';
    for (size_t i = 0; i < nameSize; ++i) joined.text[folderSize + i] = name[i];
    return joined;
}

constexpr auto kServiceLogPathText = Joined(published::kServiceLogFolder, published::kServiceLogFileName);

}  // namespace

const char* const kServiceLogPath = kServiceLogPathText.text;

bool PlantPackageServices(const MachineOptions& options, std::string* problem)
{
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what;
        return false;
    };
    // The log is there whether or not the services are, so that its deletion is always seen.
    if (!MakeDirectories(published::kServiceLogFolder) ||
        !WriteWholeFile(kServiceLogPath, "Pellorin: started\r\nTarveqmodsvc: started\r\n"))
        return fail(std::string(kServiceLogPath) + ": error " + WindowsErrorText(GetLastError()));
    if (!options.services) return true;
    std::string why;
    if (!InstallPackageServices(FixtureFile(options, "package_service.exe"), Places().installDir, &why))
        return fail("the three services: " + why);
    if (!StartPackageServices(&why)) return fail("the services' start: " + why);
    return true;
}
