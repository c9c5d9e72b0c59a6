// The whole uninstall on a simulated installed machine: the real executable (or the real run
// sequence with one seam made to fail) against a machine built by the machine builder, checked
// afterwards. Every scenario is its own CTest entry, so each has a fresh prefix of its own. The
// machine is a 64-bit or a 32-bit Windows; the places the package uses follow its kind.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/native_phases.h"
#include "core/service_shutdown.h"
#include "machine_model.h"
#include "services.h"
#include "test_support.h"

namespace {

const DWORD kRunTimeoutMs = 60000;
// Where Programs and Features starts an uninstaller: anywhere but its own folder.
const char kSystemDir[] = "C:\\windows\\system32";
const std::string& kDir = Places().installDir;

MachineOptions InstalledOptions()
{
    MachineOptions options;
    options.uninstallerSource = UninstallerPath();
    options.fixturesDir = HostPathToWindows(EnvironmentValue("UNINSTALL_FIXTURES_DIR"));
    return options;
}

std::string InDir(const char* relative)
{
    return kDir + "\\" + relative;
}

bool UninstallerIs32Bit()
{
    DWORD type = 0;
    return GetBinaryTypeA(UninstallerPath().c_str(), &type) && type == SCS_32BIT_BINARY;
}

// A 32-bit uninstaller on 64-bit Windows hands the device and package phases to its native
// helper; everywhere else they run in its own process.
bool NativeHelperExpected()
{
    return Places().windows64 && UninstallerIs32Bit();
}

// Where the uninstaller under test finds its tools: a 32-bit process on 64-bit Windows is led
// from system32 to syswow64.
std::string ToolFolder()
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + (NativeHelperExpected() ? "\\syswow64" : "\\system32");
}

// The lines of a report a fixture wrote, without their line ends (LF or CR LF).
std::vector<std::string> TextLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// ---- the window, as the window watcher saw it ----

struct WatchEvent {
    long long ms = 0;
    std::string kind, rest;
};

class WindowWatch {
public:
    // Starts the watcher and waits until it is looking.
    void Start(const std::vector<std::string>& extraArguments)
    {
        MakeDirectories("C:\\tests\\watch");
        report_ = "C:\\tests\\watch\\report.txt";
        std::string commandLine = "\"" + FixturePath("window_watch.exe") + "\" --report " + report_ +
                                  " --shots C:\\tests\\watch --timeout 90000";
        for (const std::string& argument : extraArguments) commandLine += " " + argument;
        HANDLE ready = CreateEventA(NULL, TRUE, FALSE, "WindowWatchReady");
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL,
                                   NULL, &startup, &process));
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 10000)) << "the window watch never started";
        CloseHandle(ready);
    }

    std::vector<WatchEvent> Finish()
    {
        std::vector<WatchEvent> events;
        if (!process_) return events;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process_, 20000)) << "the window did not go";
        TerminateProcess(process_, 9);
        CloseHandle(process_);
        process_ = NULL;
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(report_, &bytes));
        for (const std::string& line : TextLines(bytes)) {
            WatchEvent event;
            size_t space = line.find(' ');
            if (space == std::string::npos) continue;
            event.ms = atoll(line.substr(0, space).c_str());
            size_t kindEnd = line.find(' ', space + 1);
            event.kind = line.substr(space + 1, kindEnd == std::string::npos ? std::string::npos
                                                                              : kindEnd - space - 1);
            if (kindEnd != std::string::npos) event.rest = line.substr(kindEnd + 1);
            events.push_back(event);
        }
        return events;
    }

    ~WindowWatch()
    {
        if (process_) {
            TerminateProcess(process_, 9);
            CloseHandle(process_);
        }
    }

private:
    std::string report_;
    HANDLE process_ = NULL;
};

const WatchEvent* FindEvent(const std::vector<WatchEvent>& events, const std::string& kind)
{
    for (const WatchEvent& event : events)
        if (event.kind == kind) return &event;
    return nullptr;
}

// While the worker removes devices, packages and registry entries the bar stands at 40 %: no
// label above 40 may have been seen before the last removal record, and 40 itself was shown
// before it. (The watcher polls, so it can only see a label late, never early.)
void ExpectBarStoodAt40DuringRemovals(const std::vector<WatchEvent>& events,
                                      const std::vector<LogRecord>& records)
{
    const WatchEvent* clock = FindEvent(events, "clock");
    ASSERT_TRUE(clock) << "the watch gave no clock";
    double watchStart = atof(clock->rest.c_str());
    double lastRemoval = -1;
    for (const LogRecord& record : records)
        if (record.text.rfind("CallClassInstaller(REMOVE)", 0) == 0 ||
            record.text.rfind("Uninstall ", 0) == 0)
            lastRemoval = record.msOfDay;
    ASSERT_GE(lastRemoval, 0) << "no removal records";
    bool saw40 = false;
    for (const WatchEvent& event : events) {
        if (event.kind != "label" || event.rest.size() < 3 || event.rest[0] != '"') continue;
        int percent = atoi(event.rest.c_str() + 1);
        double at = watchStart + event.ms;
        if (percent == 40 && at <= lastRemoval) saw40 = true;
        if (at < lastRemoval - 2) {
            EXPECT_LE(percent, 40) << "label " << event.rest << " at " << at
                                   << " before the last removal at " << lastRemoval;
        }
    }
    EXPECT_TRUE(saw40) << "the bar did not stand at 40 % while the removals ran";
}

// Label texts as percentages, in the order shown ("0%" is the label's text before the first step).
std::vector<int> LabelPercents(const std::vector<WatchEvent>& events)
{
    std::vector<int> percents;
    for (const WatchEvent& event : events)
        if (event.kind == "label" && event.rest.size() >= 3 && event.rest[0] == '"')
            percents.push_back(atoi(event.rest.c_str() + 1));
    return percents;
}

void ExpectBarRanThrough(const std::vector<WatchEvent>& events)
{
    const WatchEvent* visible = FindEvent(events, "visible");
    const WatchEvent* gone = FindEvent(events, "gone");
    ASSERT_TRUE(visible) << "the window was never shown";
    ASSERT_TRUE(gone) << "the window never went";
    std::vector<int> percents = LabelPercents(events);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "the bar went backwards";
    EXPECT_EQ(100, percents.back());
    const WatchEvent* last = nullptr;
    for (const WatchEvent& event : events)
        if (event.kind == "label") last = &event;
    EXPECT_EQ("\"100%\"", last->rest);
    EXPECT_LE(last->ms, gone->ms);
}

// The label a shot showed, as the watch reported it ("shot NAME saved \" 40%\" held N"), or -1.
int ShotPercent(const std::vector<WatchEvent>& events, const std::string& name)
{
    for (const WatchEvent& event : events) {
        if (event.kind != "shot" || event.rest.compare(0, name.size() + 7, name + " saved ") != 0)
            continue;
        size_t quote = event.rest.find('"');
        return quote == std::string::npos ? -1 : atoi(event.rest.c_str() + quote + 1);
    }
    return -1;
}

// How far along the bar's inner row the bar colour reaches (0..1), from a shot the watcher
// saved. The classic bar is drawn in blocks with gaps, so the reach is measured, not the cover.
double BarReach(const std::string& bmpPath)
{
    std::string bytes;
    if (!ReadWholeFile(bmpPath, &bytes) || bytes.size() < 54) return -1;
    const BITMAPFILEHEADER* file = (const BITMAPFILEHEADER*)bytes.data();
    const BITMAPINFOHEADER* info = (const BITMAPINFOHEADER*)(bytes.data() + sizeof(BITMAPFILEHEADER));
    if (info->biWidth != 350 || info->biHeight != 200 || info->biBitCount != 24) return -1;
    size_t stride = (350 * 3 + 3) & ~3u;
    int y = 180;  // the bar spans y 170..190 of the window; the BMP is stored bottom-up
    const unsigned char* row = (const unsigned char*)bytes.data() + file->bfOffBits + (199 - y) * stride;
    auto pixel = [&](int x) { return (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; };
    int first = 23, last = 297;  // inside the bar's border (x 20..300)
    int bar = pixel(first), reach = first;
    if (bar == 0xFFFFFF) return 0;
    for (int x = first; x <= last; ++x)
        if (pixel(x) == bar) reach = x;
    return double(reach - first + 1) / (last - first + 1);
}

// ---- the native helper, as the watch saw it ----

std::vector<std::string> NativeHelperFoldersLeft()
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    std::vector<std::string> left;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((std::string(windows) + "\\Temp\\TarveqNative-*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return left;
    do left.push_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return left;
}

// Where a helper is expected: one fresh folder under the Windows Temp folder holding the helper's
// image, the helper's process, and nothing of either left afterwards. Elsewhere: none of it.
void ExpectNativeHelperSeen(const std::vector<WatchEvent>& events, bool expected)
{
    std::vector<std::string> folders, files;
    bool process = false;
    for (const WatchEvent& event : events) {
        if (event.kind == "helper-folder") folders.push_back(event.rest);
        if (event.kind == "helper-file") files.push_back(event.rest);
        if (event.kind == "helper-process") process = true;
    }
    EXPECT_TRUE(NativeHelperFoldersLeft().empty()) << "left in the Windows Temp folder: "
                                                   << NativeHelperFoldersLeft()[0];
    if (!expected) {
        EXPECT_TRUE(folders.empty()) << "a helper folder appeared: " << folders[0];
        EXPECT_FALSE(process) << "a helper process ran";
        return;
    }
    ASSERT_EQ(1u, folders.size()) << "the helper's folder was not seen once";
    EXPECT_EQ(std::vector<std::string>{folders[0] + "\\tarveq_native_helper.exe"}, files);
    EXPECT_TRUE(process) << "the helper's process was never seen";
}

// ---- the machine afterwards ----

// What a run leaves on the installed machine: the package gone, every neighbour still there.
void ExpectPackageGone(const MachineState& state)
{
    EXPECT_EQ(0, state.servicesRegistered);
    EXPECT_EQ(0, state.serviceProcesses);
    EXPECT_FALSE(state.serviceLogExists);
    EXPECT_EQ(0, state.adapterNodes);
    int kept = 0;
    for (const PlantedDevice& device : PlantedDevices()) kept += !device.mustGo;
    EXPECT_EQ(kept, state.keptPlantedNodes) << "a device node that is not the adapter's went";
    EXPECT_EQ(0, state.packageInfs);
    int others = 0;
    for (const PlantedPackage& package : PlantedPackages(MachineOptions())) others += !package.mustGo;
    EXPECT_EQ(others, state.otherInfs) << "an unrelated oemN.inf went";
    EXPECT_FALSE(state.policyValue);
    EXPECT_TRUE(state.policyNeighbour);
    EXPECT_FALSE(state.uninstallEntry);
    EXPECT_TRUE(state.uninstallNeighbour);
    EXPECT_TRUE(state.decoyInstallDir) << "the other Windows kind's folder went: "
                                       << Places().decoyInstallDir;
    EXPECT_TRUE(state.decoyUninstallEntry) << "the other Windows kind's entry went: "
                                           << Places().decoyUninstallEntry;
}

std::vector<std::string> TreeEntries(const std::string& dir, const std::string& prefix = "")
{
    std::vector<std::string> entries;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back(prefix + name);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            for (const std::string& child : TreeEntries(dir + "\\" + name, prefix + name + "\\"))
                entries.push_back(child);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) text += item + "\n";
    return text;
}

// The install directory and the script go about two seconds after the exit, not before.
void ExpectSelfRemoval()
{
    double removedAfterMs = WaitForSelfRemoval(12000);
    EXPECT_GE(removedAfterMs, 0) << "still there 12 s after the exit: install dir "
                                 << (DirectoryExists(kDir) ? "left, holding:\n" + Joined(TreeEntries(kDir)) + "(end)\n"
                                                           : "gone\n")
                                 << "script there: " << FileExists(SelfRemovalScriptPath());
    if (removedAfterMs >= 0) {
        EXPECT_GE(removedAfterMs, 1500) << "removed before the script's two-second wait";
    }
}

std::string NoticeReaderReport()
{
    std::string bytes;
    for (int i = 0; i < 250 && !ReadWholeFile(kNoticeReaderReport, &bytes); ++i) Sleep(20);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    return bytes;
}

// ---- the install log ----

std::vector<LogRecord> Records(const std::string& bytes)
{
    std::vector<LogRecord> records;
    EXPECT_TRUE(ParseLogRecords(bytes, &records)) << "not a log of records:\n" << bytes;
    return records;
}

std::string Texts(const std::vector<LogRecord>& records)
{
    std::string text;
    for (const LogRecord& record : records) text += record.stamp + " | " + record.text;
    return text;
}

// The records a run leaves once the clean-up has deleted the old log: what the walk could not
// remove (sub-folders first, the install directory last), then the worker's phases in order.
// beforeRemovals: records expected between the two (a notice that failed, an unusable helper).
void ExpectRunRecords(const UninstallRun& run, const std::vector<LogRecord>& records,
                      const std::vector<std::string>& beforeRemovals,
                      const std::vector<std::string>& removableSubdirs)
{
    SCOPED_TRACE("install log:\n" + Texts(records));
    size_t at = 0;
    std::vector<std::string> subdirs = removableSubdirs;
    while (at < records.size()) {
        auto found = std::find_if(subdirs.begin(), subdirs.end(), [&](const std::string& sub) {
            return records[at].text == "delete directory path=" + InDir(sub.c_str()) + " error=145\n";
        });
        if (found == subdirs.end()) break;
        subdirs.erase(found);
        ++at;
    }
    // 145 (not empty: the .log files stay); 32 when the folder is also a process's current
    // directory, which Wine reports before looking at the content.
    ASSERT_LT(at, records.size());
    const std::string& last = records[at].text;
    EXPECT_TRUE(last == "delete directory path=" + kDir + " error=145\n" ||
                last == "delete directory path=" + kDir + " error=32\n")
        << last;
    ++at;
    std::vector<std::string> expected = beforeRemovals;
    for (int i = 0; i < 4; ++i) expected.push_back("CallClassInstaller(REMOVE)\n");
    expected.push_back("Uninstall Tarveqwlan650:3\n");
    expected.push_back("Uninstall Tarveqwlan620:4\n");
    expected.push_back("Uninstall Tarveqfilter:5\n");
    std::vector<std::string> actual;
    for (size_t i = at; i < records.size(); ++i) actual.push_back(records[i].text);
    EXPECT_EQ(expected, actual);
    double started = MsOfDay(run.started), ended = MsOfDay(run.ended);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_GE(records[i].msOfDay, started - 1) << records[i].stamp;
        EXPECT_LE(records[i].msOfDay, ended + 1) << records[i].stamp;
        if (i > 0) {
            EXPECT_GE(records[i].msOfDay, records[i - 1].msOfDay);
        }
    }
}

void ExpectCleanExit(const UninstallRun& run)
{
    ASSERT_EQ(0, run.outcome) << (run.outcome == -2 ? "killed after the timeout" : "not started");
    EXPECT_EQ(0u, run.exitCode);
}

UninstallRun RunInstalled(const std::string& arguments, const char* currentDirectory)
{
    return RunInstalledUninstaller(Places().installedUninstaller, arguments, currentDirectory,
                                   kRunTimeoutMs);
}

HANDLE HoldFile(const std::string& path, DWORD share)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << path;
    return file;
}

std::string ReadThrough(HANDLE file)
{
    std::string bytes;
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) bytes.append(buffer, got);
    return bytes;
}

}  // namespace

// The main scenario: the installed machine, the uninstaller started from inside its install
// directory as an installed uninstaller is, watched from outside. The script must remove the
// folder even so: it is started in the system directory, not in the uninstaller's current
// directory, since a folder that is a process's current directory cannot be removed (Windows
// and Wine alike).
// On the usual machine the removals end before the bar has even reached 40 %, and how far the
// bar gets first depends on how soon Wine shows the window. So the watch holds the native helper,
// which does the removals, from the moment it appears until the label has reached 40 %; a
// thousand more device nodes then keep the removals going a while after the release.
TEST(EndToEnd, BarStandsAt40WhileTheWorkerRemoves)
{
    ASSERT_TRUE(NativeHelperExpected()) << "the helper is what the watch holds";
    MachineOptions options = InstalledOptions();
    options.extraDeviceNodes = 1000;
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(options, &problem)) << problem;
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(watch.Start({"--hold-helper-until-40"}));
    UninstallRun run = RunInstalled("", "C:\\windows\\system32");
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = watch.Finish();
    ASSERT_TRUE(run.logRead);
    const WatchEvent* held = FindEvent(events, "helper-held");
    const WatchEvent* released = FindEvent(events, "helper-released");
    ASSERT_TRUE(held && released) << "the helper was not held";
    EXPECT_NE("0", held->rest) << "no thread of the helper could be held";
    ExpectBarRanThrough(events);
    ExpectBarStoodAt40DuringRemovals(events, Records(run.log));
}

TEST(EndToEnd, InstalledMachine)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    MachineState before = ReadMachineState();
    ASSERT_EQ(3, before.servicesRunning);
    ASSERT_EQ(4, before.adapterNodes);
    ASSERT_EQ(3, before.packageInfs);

    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(watch.Start({
        "--gone", kServiceLogPath, "--gone", "\"" + InDir(kProgramFile) + "\"",
        "--gone-process", "Pellorin.exe", "--gone-process", "Tarveqmodsvc.exe",
        "--gone-process", "Tarveqportsvc.exe", "--watch-helper"}));
    UninstallRun run = RunInstalled("", kDir.c_str());
    ExpectCleanExit(run);
    ASSERT_TRUE(run.logRead) << "no install log right after the exit";
    std::vector<WatchEvent> events = watch.Finish();

    std::vector<LogRecord> records = Records(run.log);
    EXPECT_EQ(std::string::npos, run.log.find("Install Tarveqwlan650 driver package"))
        << "the installer's old records survived the clean-up";
    ExpectRunRecords(run, records, {}, {"logs"});
    EXPECT_EQ("opened=created command=1 ack=1 acked=1", NoticeReaderReport());

    // The window: created hidden, shown only once preparation had finished.
    const WatchEvent* hidden = FindEvent(events, "hidden");
    const WatchEvent* visible = FindEvent(events, "visible");
    ASSERT_TRUE(hidden) << "the window was never seen hidden";
    ASSERT_TRUE(visible);
    EXPECT_LT(hidden->ms, visible->ms);
    int checks = 0;
    for (const WatchEvent& event : events) {
        if (event.kind == "at-visible-exists" || event.kind == "at-visible-processes") {
            ++checks;
            EXPECT_EQ('0', event.rest[0]) << "still there when the window came up: " << event.rest;
        }
    }
    EXPECT_EQ(5, checks);
    ExpectBarRanThrough(events);
    // Each shot shows the bar as far as its own label says (a classic bar draws whole chunks).
    // The watch takes the first at the first label it reads at or past 40 %, holding the
    // uninstaller still while it does.
    int shown40 = ShotPercent(events, "shot_40.bmp"), shown100 = ShotPercent(events, "shot_100.bmp");
    ASSERT_GE(shown40, 40);
    EXPECT_EQ(100, shown100);
    double at40 = BarReach("C:\\tests\\watch\\shot_40.bmp");
    double at100 = BarReach("C:\\tests\\watch\\shot_100.bmp");
    EXPECT_GT(at40, shown40 / 100.0 - 0.07) << "shot at " << shown40 << " %";
    EXPECT_LT(at40, shown40 / 100.0 + 0.10) << "shot at " << shown40 << " %";
    EXPECT_GT(at100, 0.93) << "shot at 100 %";
    ExpectNativeHelperSeen(events, NativeHelperExpected());

    ExpectSelfRemoval();
    MachineState after = ReadMachineState();
    ExpectPackageGone(after);
    EXPECT_EQ(0, after.readerProcesses);
}

// Nothing of the package on the machine: every phase still runs, the bar fills, the script is
// started (and removes itself), and nothing is created.
TEST(EndToEnd, EmptyMachine)
{
    MachineState before = ReadMachineState();
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(watch.Start({}));
    UninstallRun run = RunInstalledUninstaller(UninstallerPath(), "", kSystemDir, kRunTimeoutMs);
    ExpectCleanExit(run);
    bool scriptRightAfterExit = FileExists(SelfRemovalScriptPath());
    std::vector<WatchEvent> events = watch.Finish();
    ExpectBarRanThrough(events);
    EXPECT_TRUE(scriptRightAfterExit) << "no self-removal script was started";
    EXPECT_FALSE(run.logRead) << "a log appeared where there is no install directory";
    ExpectSelfRemoval();
    EXPECT_FALSE(DirectoryExists(kDir));
    MachineState after = ReadMachineState();
    EXPECT_EQ(before.allNodes, after.allNodes);
    EXPECT_EQ(before.otherInfs, after.otherInfs);
}

// A second run right after the first has finished, from a copy outside the (now removed) install
// directory: it finds nothing, removes nothing else, and ends the same way.
TEST(EndToEnd, SecondRunAfterTheFirst)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    UninstallRun first = RunInstalled("", kSystemDir);
    ExpectCleanExit(first);
    ExpectSelfRemoval();
    MachineState between = ReadMachineState();
    ExpectPackageGone(between);

    UninstallRun second = RunInstalledUninstaller(UninstallerPath(), "", kSystemDir, kRunTimeoutMs);
    ExpectCleanExit(second);
    EXPECT_FALSE(second.logRead);
    ExpectSelfRemoval();
    MachineState after = ReadMachineState();
    ExpectPackageGone(after);
    EXPECT_EQ(between.allNodes, after.allNodes);
}

// Arguments and close requests change nothing: with a command line the program never reads,
// and Alt+F4 and WM_CLOSE sent while the bar runs, the run is the installed machine's full run.
TEST(EndToEnd, ArgumentsAndCloseRequestsChangeNothing)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(watch.Start({"--close"}));
    UninstallRun run = RunInstalled("/S /quiet --force \"C:\\Some Path\\x.txt\" -uninstall", kSystemDir);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = watch.Finish();
    ExpectRunRecords(run, Records(run.log), {}, {"logs"});
    EXPECT_EQ("opened=created command=1 ack=1 acked=1", NoticeReaderReport());

    const WatchEvent* close = FindEvent(events, "close-posted");
    ASSERT_TRUE(close);
    EXPECT_EQ(0u, close->rest.find("1 1 ")) << "a close request could not be posted";
    EXPECT_EQ(std::string::npos, close->rest.find("100%")) << "posted only after the bar was full";
    ExpectBarRanThrough(events);
    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}

// The log held open without sharing cannot be written: its records are lost and the run
// completes; let go right after the exit, it goes with the rest when the script runs.
TEST(Faults, LogCannotBeWritten)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    HANDLE log = HoldFile(Places().installLogPath, 0);
    UninstallRun run = RunInstalled("", kSystemDir);
    std::string logBytes = ReadThrough(log);
    CloseHandle(log);
    ExpectCleanExit(run);
    EXPECT_EQ(kOldInstallLog, logBytes) << "the held log changed";
    EXPECT_EQ("opened=created command=1 ack=1 acked=1", NoticeReaderReport());
    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}

// A program file held open through the run and past the script: it survives, everything the
// run removes itself is gone, the script still deletes itself, and nothing else is lost.
// Wine's "rd /S" stops at the first entry it cannot delete (Windows' goes on), so what else the
// script removes depends on the order it walks in; only what was there at the exit can remain.
TEST(Faults, FileHeldOpen)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    HANDLE held = HoldFile(InDir(kDriverFile), 0);
    UninstallRun run = RunInstalled("", kSystemDir);
    std::vector<std::string> atExit = TreeEntries(kDir);
    ExpectCleanExit(run);
    // The notice reader was still running during the clean-up, so its image stays too.
    std::vector<std::string> expectedAtExit = {
        "Pellorin.log", "TarveqNotify.exe", "drivers", "drivers\\win10", "drivers\\win10\\x64",
        "drivers\\win10\\x64\\tarveqwlan650.sys", "install_log.txt", "logs",
        "logs\\Tarveqmodsvc.log", "logs\\Tarveqportsvc.log", "uninstall.exe"};
    EXPECT_EQ(expectedAtExit, atExit) << "the clean-up left something else, or took the held file";

    for (int i = 0; i < 600 && FileExists(SelfRemovalScriptPath()); ++i) Sleep(20);
    EXPECT_FALSE(FileExists(SelfRemovalScriptPath())) << "the script did not delete itself";
    Sleep(500);
    std::vector<std::string> left = TreeEntries(kDir);
    CloseHandle(held);
    EXPECT_TRUE(std::find(left.begin(), left.end(), kDriverFile) != left.end());
    for (const std::string& entry : left)
        EXPECT_TRUE(std::find(atExit.begin(), atExit.end(), entry) != atExit.end()) << entry;
    ExpectPackageGone(ReadMachineState());
}

// A tool that is not there: its three runs each leave one record and the other six still run,
// so the services are still stopped and deleted. The log is held open with read and write
// sharing, which keeps the clean-up from deleting it and shows the records of preparation too.
TEST(Faults, ToolMissing)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    ASSERT_TRUE(DeleteFileA((ToolFolder() + "\\taskkill.exe").c_str())) << ToolFolder();
    HANDLE log = HoldFile(Places().installLogPath, FILE_SHARE_READ | FILE_SHARE_WRITE);
    UninstallRun run = RunInstalled("", kSystemDir);
    std::string bytes = ReadThrough(log);
    CloseHandle(log);
    ExpectCleanExit(run);

    std::vector<LogRecord> records = Records(bytes);
    SCOPED_TRACE("install log:\n" + Texts(records));
    std::vector<LogRecord> old = Records(kOldInstallLog);
    ASSERT_GT(records.size(), old.size() + 4);
    for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(old[i].text, records[i].text);
    for (size_t i = old.size(); i < old.size() + 3; ++i)
        EXPECT_EQ("Create the child process failed.\n", records[i].text);
    EXPECT_EQ(std::string("CheckAndDeleteFile: File deleted successfully: ") + kServiceLogPath,
              records[old.size() + 3].text);
    std::vector<LogRecord> rest(records.begin() + old.size() + 4, records.end());
    ExpectRunRecords(run, rest, {}, {"logs"});

    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}

// The notice object is already there with a DACL that lets nobody in: the notice cannot be
// given, which is recorded once, and everything else happens as usual.
TEST(Faults, NoticeObjectWithHostileDacl)
{
    MachineOptions options = InstalledOptions();
    options.noticeReader = false;
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(options, &problem)) << problem;
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL emptyDacl;
    ASSERT_TRUE(InitializeAcl(&emptyDacl, sizeof emptyDacl, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyDacl, FALSE));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    HANDLE hostile = CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 8,
                                        "Global\\TarveqProcMsg");
    ASSERT_TRUE(hostile != NULL);
    LONG* words = (LONG*)MapViewOfFile(hostile, FILE_MAP_ALL_ACCESS, 0, 0, 8);
    ASSERT_TRUE(words != NULL);

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {"Create mapping file failed!\n"}, {"logs"});
    EXPECT_EQ(0, words[0]) << "the uninstaller wrote into an object it was not let into";
    EXPECT_EQ(0, words[1]);
    UnmapViewOfFile(words);
    CloseHandle(hostile);
    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}

// A reader that made the object before the run and never acknowledges: the object is reused
// (command 1, ack 0 when the reader looks), and the run goes on after its two short waits.
TEST(Faults, ReaderNeverAcknowledges)
{
    MachineOptions options = InstalledOptions();
    options.noticeReader = false;
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(options, &problem)) << problem;
    DeleteFileA(kNoticeReaderReport);
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, "TarveqNoticeReaderReady");
    std::string reader = "\"" + FixturePath("notice_reader.exe") + "\" --create --no-ack --wait-ms 60000 --report " +
                         kNoticeReaderReport;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(NULL, &reader[0], NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, kSystemDir,
                               &startup, &process));
    CloseHandle(process.hThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 10000));

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {}, {"logs"});
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 10000));
    CloseHandle(process.hProcess);
    EXPECT_EQ("opened=created command=1 ack=0 acked=0", NoticeReaderReport());
    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}

// The Windows Temp folder replaced by a file: the native helper has nowhere to be written. One
// record says so, the phases run in the uninstaller's own process, and the machine ends as it
// does when the helper runs, but for the install directory: the self-removal script's protected
// folder goes in the same place, so there is no script either, and what the clean-up spares stays.
TEST(Faults, NativeHelperFolderCannotBeMade)
{
    ASSERT_TRUE(NativeHelperExpected()) << "only a 32-bit uninstaller on 64-bit Windows has a helper";
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string temp = std::string(windows) + "\\Temp";
    RemoveTestTree(temp);
    ASSERT_FALSE(DirectoryExists(temp));
    ASSERT_TRUE(WriteWholeFile(temp, "not a folder"));
    WindowWatch watch;
    ASSERT_NO_FATAL_FAILURE(watch.Start({"--watch-helper"}));
    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    std::vector<WatchEvent> events = watch.Finish();
    ExpectRunRecords(run, Records(run.log), {kNativeHelperUnusableRecord}, {"logs"});
    EXPECT_EQ("opened=created command=1 ack=1 acked=1", NoticeReaderReport());
    ExpectNativeHelperSeen(events, false);
    Sleep(3000);  // a script, had there been one, would have done its work by now
    EXPECT_EQ(0, CountSelfRemovalFolders());
    MachineState after = ReadMachineState();
    EXPECT_TRUE(after.installDirExists);
    EXPECT_EQ(3, after.installLogFiles) << "the clean-up spares the .log files";
    ExpectPackageGone(after);
}

// The real run sequence with the window or a thread made to fail, installed in place of the
// uninstaller: the whole machine is still uninstalled, the run exits 0 and never hangs.
class SeamFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(SeamFaults, MachineIsStillUninstalled)
{
    MachineOptions options = InstalledOptions();
    options.uninstallerSource = FixturePath("seam_runner.exe");
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(options, &problem)) << problem;
    UninstallRun run = RunInstalled(GetParam(), kSystemDir);
    ExpectCleanExit(run);
    ExpectRunRecords(run, Records(run.log), {}, {"logs"});
    EXPECT_EQ("opened=created command=1 ack=1 acked=1", NoticeReaderReport());
    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}

INSTANTIATE_TEST_SUITE_P(Run, SeamFaults,
                         ::testing::Values("--no-window", "--no-worker-thread", "--no-threads"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '-') name += *c;
                             return name;
                         });

// ---- what an unelevated program of the same user can do to the elevated run ----

namespace {

const char kHostileMarker[] = "C:\\tests\\hostile_marker.txt";

std::string UserTempScript()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + "uninstall_temp.bat";
}

std::string HostileScript()
{
    return std::string("@echo off\r\necho planted>\"") + kHostileMarker + "\"\r\n";
}

}  // namespace

// A hostile "uninstall_temp.bat" planted in the user's temp folder beforehand and held open: the
// run never runs it and never touches it, and the install directory still goes, with nothing of
// the real script or its folder left.
TEST(Faults, HostileScriptInTheUserTemp)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    DeleteFileA(kHostileMarker);
    const std::string planted = UserTempScript();
    ASSERT_TRUE(WriteWholeFile(planted, HostileScript()));
    HANDLE held = HoldFile(planted, FILE_SHARE_READ | FILE_SHARE_WRITE);

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectSelfRemoval();
    CloseHandle(held);

    EXPECT_FALSE(FileExists(kHostileMarker)) << "the planted script ran";
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(planted, &bytes));
    EXPECT_EQ(HostileScript(), bytes) << "the planted script was touched";
    EXPECT_EQ(0, CountSelfRemovalFolders());
    ExpectPackageGone(ReadMachineState());
}

// A program of the same user keeps rewriting, extending and holding open the user-temp script
// through the whole run: whatever moment the run writes or starts its script, the hostile one
// never runs. (The fixture races only the user's temp folder; the script's own folder keeps it
// out by its DACL, which Wine does not enforce, so that part can only be shown on Windows.)
TEST(Faults, UserTempScriptRewrittenThroughTheRun)
{
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(InstalledOptions(), &problem)) << problem;
    DeleteFileA(kHostileMarker);
    const std::string report = "C:\\tests\\temp_rewriter.txt";
    DeleteFileA(report.c_str());
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, "TempRewriterReady");
    HANDLE stop = CreateEventA(NULL, TRUE, FALSE, "TempRewriterStop");
    std::string commandLine = "\"" + FixturePath("temp_rewriter.exe") + "\" --marker " + kHostileMarker +
                              " --report " + report;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL,
                               kSystemDir, &startup, &process));
    CloseHandle(process.hThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 10000)) << "the rewriter never started";

    UninstallRun run = RunInstalled("", kSystemDir);
    ExpectCleanExit(run);
    ExpectSelfRemoval();
    SetEvent(stop);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 10000));
    CloseHandle(process.hProcess);
    CloseHandle(ready);
    CloseHandle(stop);

    std::string rewrites;
    ASSERT_TRUE(ReadWholeFile(report, &rewrites));
    EXPECT_GT(atol(rewrites.c_str() + strlen("rewrites=")), 10) << "the rewriter hardly ran: " << rewrites;
    EXPECT_FALSE(FileExists(kHostileMarker)) << "a rewritten script ran";
    ExpectPackageGone(ReadMachineState());
}

// ---- a shutdown tool that never ends ----

namespace {

struct RecordedCall {
    std::string commandLine;
    bool ended = false;
};

// The stand-in tools' calls from C:\tests\tool_calls.txt, in the order they began.
std::vector<RecordedCall> RecordedToolCalls()
{
    std::vector<RecordedCall> calls;
    std::string bytes;
    if (!ReadWholeFile("C:\\tests\\tool_calls.txt", &bytes)) return calls;
    std::vector<std::string> pids;
    for (const std::string& line : TextLines(bytes)) {
        char what[16] = "", tool[64] = "", pid[16] = "";
        int used = 0;
        if (sscanf(line.c_str(), "%*s %15s %63s %15s %n", what, tool, pid, &used) < 3) continue;
        if (strcmp(what, "begin") == 0) {
            RecordedCall call;
            call.commandLine = line.substr(used);
            calls.push_back(call);
            pids.push_back(pid);
        } else if (strcmp(what, "end") == 0) {
            for (size_t i = 0; i < pids.size(); ++i)
                if (pids[i] == pid) calls[i].ended = true;
        }
    }
    return calls;
}

}  // namespace

// The second taskkill kills its service's processes and then hangs. With the bound of each
// command shortened to three seconds through the run's seam, the run completes and exits 0,
// one record names the stopped command line, the other eight commands still run in order (the
// three services are gone, so every sc command did its work), and the run is otherwise the
// usual one. The log is held open with sharing so that preparation's records survive.
TEST(Faults, ToolThatNeverEnds)
{
    MachineOptions options = InstalledOptions();
    options.uninstallerSource = FixturePath("seam_runner.exe");
    std::string problem;
    ASSERT_TRUE(BuildInstalledMachine(options, &problem)) << problem;
    const char* hanging = "TASKKILL /F /IM Tarveqmodsvc.exe /T";
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", hanging);
    DeleteFileA("C:\\tests\\tool_calls.txt");
    HANDLE log = HoldFile(Places().installLogPath, FILE_SHARE_READ | FILE_SHARE_WRITE);
    UninstallRun run = RunInstalled("--tool-bound-ms 3000", kSystemDir);
    std::string bytes = ReadThrough(log);
    CloseHandle(log);
    SetEnvironmentVariableA("UNINSTALL_STANDIN_HANG_ON", NULL);
    ExpectCleanExit(run);

    std::vector<LogRecord> records = Records(bytes);
    SCOPED_TRACE("install log:\n" + Texts(records));
    std::vector<LogRecord> old = Records(kOldInstallLog);
    ASSERT_GT(records.size(), old.size() + 2);
    for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(old[i].text, records[i].text);
    char stopped[256];
    snprintf(stopped, sizeof stopped, kCommandStoppedRecord, hanging);
    EXPECT_EQ(stopped, records[old.size()].text);
    EXPECT_EQ(std::string("CheckAndDeleteFile: File deleted successfully: ") + kServiceLogPath,
              records[old.size() + 1].text);
    std::vector<LogRecord> rest(records.begin() + old.size() + 2, records.end());
    ExpectRunRecords(run, rest, {}, {"logs"});

    std::vector<RecordedCall> calls = RecordedToolCalls();
    ASSERT_EQ(3u, calls.size());
    const char* expected[] = {"TASKKILL /F /IM Pellorin.exe /T", hanging, "TASKKILL /F /IM Tarveqportsvc.exe /T"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i], calls[i].commandLine) << i;
        EXPECT_EQ(i != 1, calls[i].ended) << i;
    }
    EXPECT_EQ(0, CountProcessesByImageName("taskkill.exe")) << "the stopped tool still runs";
    ExpectSelfRemoval();
    ExpectPackageGone(ReadMachineState());
}
