// Service and process shutdown: the package's three services killed, stopped and deleted by
// hidden runs of the system's own tools.
//   ShutdownCommand, kShutdownCommands   the nine commands, in the order they run
//   RunHiddenCommand(journal, tool, commandLine, boundMs, &exitCode)
//                                        runs tool (a file name in the system directory) with the
//                                        command line as stored; kToolRan when it ran to its end,
//                                        kToolNotStarted, or kToolStopped when it did not end
//                                        within boundMs (the run's WaitBounds.toolRunMs) and was
//                                        stopped; *exitCode (when given) the tool's, once it ran
//   kToolNotStartedRecord                the record of a tool that could not be started
//   kCommandStoppedRecord                the record of a stopped command (format: its command line)
//   StopPackageServices(journal, toolRunMs)
//                                        runs the nine commands, each within toolRunMs, then
//                                        pauses (both limits are in core/time_limits.h); what
//                                        they did and what failed go into the journal
#pragma once
#include <windows.h>

struct ShutdownCommand {
    const char* toolFileName;
    const char* commandLine;
};

enum {
    kToolRan = 0,
    kToolNotStarted = -1,
    kToolStopped = -2,
};

enum { kShutdownCommandCount = 9 };
extern const ShutdownCommand kShutdownCommands[kShutdownCommandCount];
constexpr char kToolNotStartedRecord[] = "Create the child process failed.\n";
constexpr char kCommandStoppedRecord[] = "Command did not end in time and was stopped: %s\n";

struct RunJournal;

int RunHiddenCommand(RunJournal* journal, const char* toolFileName, const char* commandLine, DWORD boundMs,
                     DWORD* exitCode);
void StopPackageServices(RunJournal* journal, DWORD toolRunMs);
