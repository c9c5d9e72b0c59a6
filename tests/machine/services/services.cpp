/*
 * Registers, starts and queries the package's three services. Installation copies one program
 * under three image names and registers each with sc; starting goes straight to the service
 * manager and then polls until the manager and the process list agree. Installation must come
 * first, since a start opens the registered service by name. Both steps go through all three names
 * even after a failure and gather the reasons into one text.
 */
#include "services.h"

#include <windows.h>

#include "processes.h"
#include "test_support.h"

const char* const kPackageServiceNames[3] = {"Pellorin", "Tarveqmodsvc", "Tarveqportsvc"};

std::string PackageServiceImageName(const std::string& serviceName)
{
    return serviceName + ".exe";
}

// Returns whether the service could be opened, not whether its state could be read: a failed
// status query still returns true, with *state set to 0. When the service or the manager cannot be
// opened, *state is left untouched, so callers set it beforehand.
static bool QueryServiceState(const std::string& name, DWORD* state)
{
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
    bool found = service != NULL;
    if (service) {
        SERVICE_STATUS status = {};
        *state = QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return found;
}

ChildProcess RunSystemTool(const std::string& name, const std::string& commandLine)
{
    ChildStart how;
    how.commandLine = commandLine;
    how.keepOutput = true;
    return RunChild(name, how, kSystemToolBoundMs);
}

bool InstallPackageServices(const std::string& serviceExe, const std::string& imageDir,
                            std::string* problem)
{
    // Each failure is added with a leading "; ", and the first one is cut off at the end by
    // substr(2): "; a; b" becomes "a; b".
    std::string failures;
    for (const char* name : kPackageServiceNames) {
        std::string image = imageDir + "\\" + PackageServiceImageName(name);
        if (!CopyFileA(serviceExe.c_str(), image.c_str(), FALSE)) {
            // Taken before the message is built, as building it could change the last error.
            DWORD error = GetLastError();
            failures += "; copy to " + image + " failed, error " + WindowsErrorText(error);
            continue;
        }
        // The image path is quoted inside the value, as for any path with spaces.
        std::string command = "\"" + SystemFilePath("sc.exe") + "\" create " + name + " binPath= \"\\\"" +
                              image + "\\\"\"";
        // An exit code of 0 is not enough: the service must also be found in the service manager
        // afterwards.
        ChildProcess sc = RunSystemTool(std::string("sc create ") + name, command);
        if (!sc.EndedWith(0))
            failures += "; " + sc.Describe();
        else if (!ServiceExists(name))
            failures += std::string("; ") + name + " not registered after sc create";
    }
    if (problem) *problem = failures.empty() ? "" : failures.substr(2);
    return failures.empty();
}

static const DWORD kServiceStartBoundMs = 60000;

// StartService itself rather than "sc start": Wine's sc says only "exit code 1" when the start
// fails, and keeps the error the service manager gave it to its debug channel.
static bool StartServiceNamed(const std::string& name, std::string* why)
{
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager) {
        *why = "OpenSCManager failed, error " + WindowsErrorText(GetLastError());
        return false;
    }
    // A service that already runs makes StartServiceA fail, so starting the three a second time is
    // reported as a failure.
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
    bool started = service && StartServiceA(service, 0, NULL);
    if (!started) {
        // Read before the status query and the process count, which can overwrite it; it belongs
        // to OpenServiceA when service is NULL, else to StartServiceA.
        DWORD error = GetLastError();
        SERVICE_STATUS status = {};
        std::string state = service && QueryServiceStatus(service, &status)
                                ? "state " + std::to_string(status.dwCurrentState) + ", exit code " +
                                      std::to_string(status.dwWin32ExitCode)
                                : "no state";
        *why = std::string(service ? "StartService " : "OpenService ") + name + " failed, error " +
               WindowsErrorText(error) + " (" + state + ", " +
               std::to_string(CountProcessesByImageName(PackageServiceImageName(name))) + " processes)";
    }
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return started;
}

bool StartPackageServices(std::string* problem)
{
    std::string failures;
    for (const char* name : kPackageServiceNames) {
        std::string why;
        if (!StartServiceNamed(name, &why)) failures += "; " + why;
    }
    // Lists the services not fully up, so an empty text means success. SERVICE_RUNNING alone does
    // not do: at least one process of the image must be seen too, and a failed count of -1 reads
    // as not running.
    auto notRunning = [] {
        std::string which;
        for (const char* name : kPackageServiceNames) {
            DWORD state = 0;
            bool known = QueryServiceState(name, &state);
            int processes = CountProcessesByImageName(PackageServiceImageName(name));
            if (known && state == SERVICE_RUNNING && processes > 0) continue;
            which += std::string("; ") + name + (known ? " in state " + std::to_string(state) : " unknown") +
                     " with " + std::to_string(processes) + " processes";
        }
        return which;
    };
    // StartServiceA returns before the service is running, hence the wait. It is skipped when a
    // start was refused, as that service would only use up the whole minute.
    if (failures.empty() && WaitUntil([&] { return notRunning().empty(); }, kServiceStartBoundMs) < 0)
        failures = notRunning() + " after " + std::to_string(kServiceStartBoundMs) + " ms";
    if (problem) *problem = failures.empty() ? "" : failures.substr(2);
    return failures.empty();
}

// Also false when the service manager itself cannot be opened.
bool ServiceExists(const std::string& name)
{
    DWORD state = 0;
    return QueryServiceState(name, &state);
}

// A service still starting or stopping is not running here, and its process is not checked, unlike
// in StartPackageServices.
bool ServiceIsRunning(const std::string& name)
{
    DWORD state = 0;
    return QueryServiceState(name, &state) && state == SERVICE_RUNNING;
}
