#include "planted_notice_reader.h"

#include <windows.h>

#include "child_process.h"
#include "machine_options.h"
#include "machine_places.h"
#include "test_support.h"

const char kNoticeReaderExe[] = "TarveqNotify.exe";
const char kNoticeReaderReport[] = "C:\\tests\\notice_reader.txt";

static bool StartNoticeReader(std::string* problem, ChildProcess* kept)
{
    ChildProcess reader("the notice reader");
    ChildStart how;
    how.commandLine = "\"" + InInstallDir(kNoticeReaderExe) + "\" --create --wait-ms 300000 --report " +
                      kNoticeReaderReport;
    // Started the way the system starts a package component, not from inside the install
    // directory: a process whose current directory is a folder keeps that folder from going.
    how.currentDirectory = "C:\\windows\\system32";
    how.readyEvent = kNoticeReaderReadyEvent;
    how.reportPath = kNoticeReaderReport;
    if (!reader.Start(how)) {
        if (problem) *problem = reader.Describe();
        return false;
    }
    if (kept) *kept = std::move(reader);
    else reader.LetRun();
    return true;
}

bool PlantNoticeReader(const MachineOptions& options, std::string* problem, ChildProcess* kept)
{
    // Its image is in the install directory whether or not it runs, as the installer left it.
    std::string reader = InInstallDir(kNoticeReaderExe);
    if (!CopyFileA(FixtureFile(options, "notice_reader.exe").c_str(), reader.c_str(), FALSE)) {
        if (problem) *problem = reader + ": error " + WindowsErrorText(GetLastError());
        return false;
    }
    return !options.noticeReader || StartNoticeReader(problem, kept);
}
