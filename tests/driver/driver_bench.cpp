// driver_bench.exe: how the cost of the two Setup API phases grows with the machine.
//   driver_bench [--reps N]   (N runs per row, median reported; default 3)
// RemoveAdapterDevices on the prefix's own nodes plus 10, 100 and 1,000 fixture nodes (one in ten
// an adapter node, which the phase removes; the rest unrelated USB devices), and
// RemoveDriverPackages with 0, 100 and 600 oemN.inf files present (one in ten one of the
// package's own, which the phase uninstalls; the rest unrelated packages). Each row's median is
// also given as a ratio to the row without fixtures. Prints figures only; it asserts nothing.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/run_journal.h"
#include "devices.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"
#include "driver_store.h"

namespace {

const char kBenchPrefix[] = "USB\\VID_1B2C&PID_B";  // instance ids of every bench node start so

double NowMs()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000.0 / frequency.QuadPart;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Adds count nodes; every tenth is an adapter node (its instance id is still under kBenchPrefix,
// so the clean-up finds it if the phase left it). Returns the adapter nodes made, -1 on failure.
int AddDeviceNodes(int count)
{
    int adapters = 0;
    for (int i = 0; i < count; ++i) {
        char instance[MAX_PATH];
        snprintf(instance, sizeof instance, "%s%03d\\BENCH%04d", kBenchPrefix, i % 1000, i);
        std::vector<std::string> ids;
        if (i % 10 == 0) {
            ids = {"USB\\VID_3A5C&PID_8A61&REV_0300", "USB\\VID_3A5C&PID_8A61"};
            ++adapters;
        } else {
            char id[64];
            snprintf(id, sizeof id, "USB\\VID_1B2C&PID_B%03d&REV_0100", i % 1000);
            ids = {id, "USB\\VID_1B2C"};
        }
        if (!CreateDeviceNode(instance, ids, i % 10 == 0 ? kNetClassGuid : kUsbClassGuid)) {
            fprintf(stderr, "driver_bench: node %s not made, error %lu\n", instance, GetLastError());
            return -1;
        }
    }
    return adapters;
}

void WritePackages(int count)
{
    for (int n = 0; n < count; ++n) {
        std::string name = n % 10 == 0 ? (n % 30 == 0 ? "Tarveqwlan650" : n % 30 == 10 ? "Tarveqwlan620" : "Tarveqfilter")
                                       : "OtherVendorPackage" + std::to_string(n);
        WriteOemInf(n, PackageInfText(name));
    }
}

struct Row {
    const char* phase;
    int fixtures;
    int expectedRemovals;
    int removals;  // as seen on the machine afterwards, last run
    double medianMs;
};

void PrintRows(const std::vector<Row>& rows)
{
    printf("%-22s %9s %9s %9s %12s %8s\n", "phase", "fixtures", "expected", "removed", "median ms",
           "ratio");
    double base = 0;
    for (const Row& row : rows) {
        if (row.fixtures == 0) base = row.medianMs;
        printf("%-22s %9d %9d %9d %12.1f %8.2f\n", row.phase, row.fixtures, row.expectedRemovals,
               row.removals, row.medianMs, base > 0 ? row.medianMs / base : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int reps = 3;
    for (int i = 1; i < argc; ++i)
        if (!strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::max(1, atoi(argv[++i]));

    CreateDirectoryA("C:\\bench", NULL);
    RunJournal journal;
    StartJournal(&journal, "C:\\bench\\driver_bench_log.txt");

    std::vector<Row> rows;
    int wineNodes = DeviceNodeCount();
    for (int count : {0, 10, 100, 1000}) {
        std::vector<double> times;
        int removals = 0, adapters = 0;
        for (int rep = 0; rep < reps; ++rep) {
            RemoveDeviceNodesUnder(kBenchPrefix);
            adapters = AddDeviceNodes(count);
            if (adapters < 0) return 1;
            int before = DeviceNodeCount();
            double start = NowMs();
            RemoveAdapterDevices(&journal, &kSystemDeviceSetupCalls);
            times.push_back(NowMs() - start);
            removals = before - DeviceNodeCount();
        }
        RemoveDeviceNodesUnder(kBenchPrefix);
        rows.push_back({"RemoveAdapterDevices", count, adapters, removals, Median(times)});
    }
    printf("device nodes: the prefix's own %d, plus the fixtures of each row\n", wineNodes);

    for (int count : {0, 100, 600}) {
        std::vector<double> times;
        int removals = 0;
        for (int rep = 0; rep < reps; ++rep) {
            RemoveOemInfs(0, 699);
            WritePackages(count);
            double start = NowMs();
            RemoveDriverPackages(&journal);
            times.push_back(NowMs() - start);
            removals = 0;
            for (int n = 0; n < count; ++n) removals += !OemInfExists(n);
        }
        RemoveOemInfs(0, 699);
        rows.push_back({"RemoveDriverPackages", count, (count + 9) / 10, removals, Median(times)});
    }
    PrintRows(rows);
    return 0;
}
