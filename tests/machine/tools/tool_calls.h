// What the stand-in tools write down, read back.
//   kToolCallsPath         where the stand-in tools record their calls (see taskkill_standin.cpp)
//   RecordedToolCall, RecordedToolCalls()   those calls in the order they began, each with
//                          its tool, command line, ticks, whether it ended and how many calls
//                          were still running when it began; none when nothing was recorded
#pragma once
#include <string>
#include <vector>

extern const char kToolCallsPath[];

struct RecordedToolCall {
    std::string tool, commandLine;
    std::string currentDirectory;  // where the call was started, as the tool saw it
    unsigned long long beganTick = 0, endedTick = 0;  // the stand-in's QueryPerformanceCounter
    bool ended = false;
    int othersRunningAtBegin = 0;
};
std::vector<RecordedToolCall> RecordedToolCalls();
