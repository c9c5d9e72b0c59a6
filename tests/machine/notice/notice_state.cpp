/*
 * Takes a read-only look at the notice: counts the reader's processes, then maps the named object.
 * Both words stay -1 when it is absent or cannot be mapped; exists tells the two cases apart.
 */
#include "notice_state.h"

#include "core/uninstall_notice.h"
#include "planted_notice_reader.h"
#include "processes.h"
#include "published_texts.h"

NoticeState ReadNoticeState()
{
    NoticeState state;
    state.readerProcesses = CountProcessesByImageName(kNoticeReaderExe);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, published::kUninstallNoticeName);
    if (mapping) {
        state.exists = true;
        const LONG* words = (const LONG*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8);
        if (words) {
            state.command = words[0];
            state.ack = words[1];
            UnmapViewOfFile(words);
        }
        CloseHandle(mapping);
    }
    return state;
}
