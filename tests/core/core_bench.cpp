// Not a test: times the preparation phase on the test machine and prints the figures.
//   core_bench [rounds]   (default 3; run it through tests/fixtures/wine_machine/wine-run.sh)
//   core_bench cleanup FILES [rounds]
//                         times the clean-up alone (DeleteDirectoryTree) of an install directory
//                         of FILES files in 10 folders plus one .log file each, and prints the
//                         median and its cost a file
// Each round builds the machine afresh (the three fixture services running, an install directory
// of 1,000 files in 10 folders plus one .log file each, the service log) and times either the
// nine shutdown commands alone (with their 100 ms pause) or the whole PrepareUninstall. The
// figure of interest is the ratio of the two medians.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_cleanup.h"
#include "core/install_paths.h"
#include "core/system_kind.h"
#include "core/run_sequence.h"
#include "core/service_shutdown.h"
#include "core/time_limits.h"
#include "install_tree.h"
#include "services.h"
#include "test_support.h"

static bool BuildMachine(const InstallPaths& paths)
{
    RemoveTestTree(paths.installDir);
    return MakeBulkInstallTree(paths.installDir, 1000) &&
           InstallPackageServices(FixturePath("package_service.exe"), paths.installDir) &&
           StartPackageServices() && WriteWholeFile(paths.serviceLogPath, "log\r\n");
}

static double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
}

static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

static int TimeCleanup(int files, int rounds)
{
    const std::string root = "C:\\tests\\bench\\TARVEQ";
    RunJournal journal;
    LogPathForTest(&journal, "core_bench_cleanup");
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        RemoveTestTree(root);
        if (!MakeBulkInstallTree(root, files)) {
            fprintf(stderr, "core_bench: the install directory could not be made\n");
            return 1;
        }
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        WalkAndLetGo(&journal, root.c_str(), &kSystemTreeWalkCalls);
        QueryPerformanceCounter(&end);
        times.push_back(Milliseconds(start, end));
        printf("round %d: clean-up of %d files %.1f ms\n", round + 1, files, times.back());
    }
    double median = Median(times);
    printf("median clean-up of %d files: %.1f ms, %.3f ms a file\n", files, median, median / files);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 2 && strcmp(argv[1], "cleanup") == 0) {
        int files = atoi(argv[2]), cleanupRounds = argc > 3 ? atoi(argv[3]) : 3;
        return TimeCleanup(files < 1 ? 1 : files, cleanupRounds < 1 ? 1 : cleanupRounds);
    }
    int rounds = argc > 1 ? atoi(argv[1]) : 3;
    if (rounds < 1) rounds = 1;
    std::vector<double> commands, preparation;
    InstallPaths paths;
    FillInstallPaths(&paths, Is64BitSystem());
    RunJournal journal;
    StartJournal(&journal, paths.logPath);
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            if (!BuildMachine(paths)) {
                fprintf(stderr, "core_bench: the test machine could not be built\n");
                return 1;
            }
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            if (kind == 0) StopPackageServices(&journal, kProductWaitBounds.toolRunMs);
            else PrepareUninstall(&kSystemRunHooks);
            QueryPerformanceCounter(&end);
            (kind == 0 ? commands : preparation).push_back(Milliseconds(start, end));
        }
        printf("round %d: nine commands %.1f ms, preparation %.1f ms\n", round + 1, commands.back(),
               preparation.back());
    }
    double nine = Median(commands), whole = Median(preparation);
    printf("median nine commands (with the 100 ms pause): %.1f ms\n", nine);
    printf("median preparation (nine commands + clean-up of 1,000 files): %.1f ms\n", whole);
    printf("preparation / nine commands: %.2f\n", whole / nine);
    return 0;
}
