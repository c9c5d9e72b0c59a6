// The install tree's part of the machine's state.
//   InstallTreeState, ReadInstallTreeState()   the install directory, what is in it (spared .log
//                                    entries counted apart), its log, the self-removal script,
//                                    and the other Windows kind's folder
#pragma once

struct InstallTreeState {
    bool exists = false;
    int files = 0, dirs = 0, logFiles = 0;  // logFiles: .log entries spared
    bool installLogExists = false, scriptExists = false;
    bool decoyDirExists = false;  // the other kind's folder, with its file
};

InstallTreeState ReadInstallTreeState();
