#include "planted_services.h"

#include <windows.h>

#include "machine_places.h"
#include "services.h"
#include "test_support.h"

const char kServiceLogPath[] = "C:\\Windows\\Temp\\service_log.txt";

bool PlantPackageServices(const MachineOptions& options, std::string* problem)
{
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what;
        return false;
    };
    // The log is there whether or not the services are, so that its deletion is always seen.
    if (!MakeDirectories("C:\\Windows\\Temp") ||
        !WriteWholeFile(kServiceLogPath, "Pellorin: started\r\nTarveqmodsvc: started\r\n"))
        return fail(std::string(kServiceLogPath) + ": error " + WindowsErrorText(GetLastError()));
    if (!options.services) return true;
    std::string why;
    if (!InstallPackageServices(FixtureFile(options, "package_service.exe"), Places().installDir, &why))
        return fail("the three services: " + why);
    if (!StartPackageServices(&why)) return fail("the services' start: " + why);
    return true;
}
