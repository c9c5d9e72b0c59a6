/*
 * Rebuilds a list of calls from a line-based text file in one pass. A begin line appends to two
 * parallel vectors, calls and pids, so one index serves both. Directory and end lines find their
 * call by pid among those not yet ended.
 */
#include "tool_calls.h"

#include <stdio.h>
#include <string.h>

#include "test_support.h"

const char kToolCallsPath[] = "C:\\tests\\tool_calls.txt";

// Each call is three lines: "<tick> begin <tool> <pid> <command line>", "<tick> directory <tool>
// <pid> <current directory>", then "<tick> end <tool> <pid> exit=<code>" once it has ended.
std::vector<RecordedToolCall> RecordedToolCalls()
{
    std::vector<RecordedToolCall> calls;
    std::string bytes;
    if (!ReadWholeFile(kToolCallsPath, &bytes)) return calls;
    std::vector<std::string> pids;
    int running = 0;
    for (const std::string& line : ReportLines(bytes)) {
        unsigned long long tick = 0;
        char what[16] = "", tool[64] = "", pid[16] = "";
        int used = 0;
        // The count excludes %n, so 4 means every field was read; used is then the offset where
        // the free text starts.
        if (sscanf(line.c_str(), "%llu %15s %63s %15s %n", &tick, what, tool, pid, &used) < 4) continue;
        if (strcmp(what, "begin") == 0) {
            RecordedToolCall call;
            call.tool = tool;
            call.commandLine = line.substr(used);
            call.beganTick = tick;
            call.othersRunningAtBegin = running++;
            calls.push_back(call);
            pids.push_back(pid);
        } else if (strcmp(what, "directory") == 0) {
            for (size_t i = 0; i < pids.size(); ++i)
                if (pids[i] == pid && !calls[i].ended) calls[i].currentDirectory = line.substr(used);
        } else if (strcmp(what, "end") == 0) {
            for (size_t i = 0; i < pids.size(); ++i) {
                // Skipping ended calls lets a later process reuse a pid without altering the
                // earlier record.
                if (pids[i] != pid || calls[i].ended) continue;
                calls[i].ended = true;
                calls[i].endedTick = tick;
                --running;
            }
        }
    }
    return calls;
}
