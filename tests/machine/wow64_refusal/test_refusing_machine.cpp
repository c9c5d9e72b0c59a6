// The 64-bit machine itself: it refuses device removal to a 32-bit uninstall.exe as 64-bit
// Windows refuses it to any WOW64 process (tests/machine/wow64_refusal), and to nothing else.
// setupapi_probe, run under the uninstaller's image name or its own, from either build, reports
// what SetupDiRemoveDevice answered and the Setup API module each of its imports was bound to.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "devices.h"
#include "machine_policy.h"
#include "test_support.h"

namespace {

struct ProbeRun {
    const char* what;
    bool probe32;           // the 32-bit build's probe, a WOW64 process here
    const char* imageName;  // the name it is run under
    bool refused;
};

const ProbeRun kProbeRuns[] = {
    {"32-bit uninstall.exe", true, "uninstall.exe", true},
    {"32-bit under another name", true, "setupapi_probe.exe", false},
    {"64-bit uninstall.exe", false, "uninstall.exe", false},
};

const char* const kProbeImports[] = {"SetupDiDestroyDeviceInfoList", "SetupDiEnumDeviceInfo",
                                     "SetupDiGetClassDevsA", "SetupDiGetDeviceRegistryPropertyA",
                                     "SetupDiRemoveDevice"};

}  // namespace

MACHINE_POLICY("RefusingMachine", "prefix:own");

// Refused: the error Windows gives, the node still there, and every other call answered by
// Wine's own Setup API (the copy the refusing DLL forwards to), which found the node. Not
// refused: removed, and every import bound to the process's one setupapi.dll.
TEST(RefusingMachine, RefusesDeviceRemovalOnlyToA32BitUninstaller)
{
    int index = 0;
    for (const ProbeRun& probe : kProbeRuns) {
        SCOPED_TRACE(probe.what);
        const std::string n = std::to_string(index++);
        const std::string instance = "ROOT\\TQPROBE\\000" + n, hardwareId = "ROOT\\TQPROBE_" + n;
        ASSERT_TRUE(CreateDeviceNode(instance, {hardwareId}));
        const std::string folder = "C:\\tests\\probe" + n, exe = folder + "\\" + probe.imageName,
                          report = folder + "\\report.txt";
        ASSERT_TRUE(MakeDirectories(folder));
        std::string source = probe.probe32 ? I686FixturePath("setupapi_probe.exe") : FixturePath("setupapi_probe.exe");
        ASSERT_TRUE(CopyFileA(source.c_str(), exe.c_str(), FALSE)) << source;

        ChildStart how;
        how.commandLine = "\"" + exe + "\" --remove " + hardwareId + " --report " + report;
        ChildProcess run = RunChild("the Setup API probe", how, 60000);
        ASSERT_TRUE(run.EndedWith(0)) << "the probe could not run (its Setup API did not load?): "
                                       << run.Describe();
        std::string text;
        ASSERT_TRUE(ReadWholeFile(report, &text));
        std::vector<std::string> lines = ReportLines(text);
        ASSERT_GE(lines.size(), 2u) << text;
        std::map<std::string, std::string> boundTo;
        for (size_t i = 2; i < lines.size(); ++i) {
            std::istringstream words(lines[i]);
            std::string import, name, module;
            if (words >> import >> name >> module) boundTo[name] = module;
        }

        EXPECT_EQ("found 1", lines[0]);
        EXPECT_EQ(probe.refused ? "removed 0 error E0000235" : "removed 1 error 00000000", lines[1]);
        EXPECT_EQ(probe.refused, DeviceNodeExists(instance));
        std::map<std::string, std::string> expected;
        for (const char* name : kProbeImports)
            expected[name] = probe.refused && std::string(name) != "SetupDiRemoveDevice" ? "wsetupapi.dll" : "setupapi.dll";
        EXPECT_EQ(expected, boundTo);
    }
}
