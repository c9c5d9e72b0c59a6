// The install directory of the installed machine, as the package's installer leaves it, and the
// other Windows kind's, which must stay.
//   kOldInstallLog, kProgramFile, kDriverFile, kDecoyFile   its files by role
//   PlantInstallTree(options, problem)   the installed machine's step: the tree (or the grown
//                                        one options asks for), the installer's log, the
//                                        uninstaller (carrying options.helperStandIn when
//                                        given), and the other kind's folder with kDecoyFile
#pragma once
#include <string>

#include "machine_options.h"

extern const char kOldInstallLog[];  // the records the installer left in install_log.txt
// Files of the install directory by role (relative to the install directory).
extern const char kProgramFile[];    // an ordinary program file, deleted in preparation
extern const char kDriverFile[];     // a file two levels down
extern const char kDecoyFile[];      // in the other kind's install directory

bool PlantInstallTree(const MachineOptions& options, std::string* problem);
