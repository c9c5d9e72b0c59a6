// The notice's part of the machine's state.
//   NoticeState, ReadNoticeState()   how many readers run, and the notice object's two words
//                                    (the command and the acknowledgement) while it is there
#pragma once
#include <windows.h>

struct NoticeState {
    int readerProcesses = 0;
    bool exists = false;
    LONG command = -1, ack = -1;
};

NoticeState ReadNoticeState();
