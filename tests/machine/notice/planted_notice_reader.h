// The package's component that reads the uninstall notice, on the installed machine: it runs
// from the install directory, makes the notice object itself, as a component that runs all the
// time would, and reports once it has acknowledged the uninstaller's notice.
//   kNoticeReaderExe          its image in the install directory
//   kNoticeReaderReport       what it saw, written when it has acknowledged
//   kNoticeReaderReadyEvent   the event notice_reader sets once it holds the notice object
//   PlantNoticeReader(options, problem, kept)   the installed machine's step: notice_reader.exe
//                             copied in as kNoticeReaderExe and (unless options.noticeReader is
//                             false) started; the running reader is handed to *kept when given,
//                             else left to run
#pragma once
#include <string>

struct MachineOptions;
class ChildProcess;

extern const char kNoticeReaderExe[];
extern const char kNoticeReaderReport[];
constexpr char kNoticeReaderReadyEvent[] = "TarveqNoticeReaderReady";

bool PlantNoticeReader(const MachineOptions& options, std::string* problem, ChildProcess* kept);
