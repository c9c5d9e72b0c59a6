/*
 * Asks the service manager about each service, then counts processes by image and looks for the
 * log, so an image still running after its service was removed is seen.
 */
#include "service_state.h"

#include <windows.h>

#include "planted_services.h"
#include "processes.h"
#include "services.h"
#include "test_support.h"

ServiceState ReadServiceState()
{
    ServiceState state;
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    for (const char* name : kPackageServiceNames) {
        SC_HANDLE service = manager ? OpenServiceA(manager, name, SERVICE_QUERY_STATUS) : NULL;
        // A service that cannot be opened counts as not registered, whatever the reason, and so do
        // all three without a manager.
        if (!service) continue;
        ++state.registered;
        SERVICE_STATUS status = {};
        if (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING)
            ++state.running;
        CloseServiceHandle(service);
    }
    if (manager) CloseServiceHandle(manager);
    // A failed process snapshot adds -1, so three failures give -3.
    for (const char* image : {"Pellorin.exe", "Tarveqmodsvc.exe", "Tarveqportsvc.exe"})
        state.processes += CountProcessesByImageName(image);
    state.logExists = PathExists(kServiceLogPath);
    return state;
}
