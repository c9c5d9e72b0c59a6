// Registry clean-up: the connection-manager policy value and the installed-programs entry.
//   DeletePolicyValue()                    deletes "fMinimizeConnections"
//   DeleteUninstallEntry()                 deletes the entry for this system's bitness
//   DeleteUninstallEntryFor(is64Bit)       the same, the bitness given as an argument
// Nothing is logged and results are ignored.
#pragma once

void DeletePolicyValue();
void DeleteUninstallEntry();
void DeleteUninstallEntryFor(bool is64BitSystem);
