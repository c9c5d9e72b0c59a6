// Registry clean-up: the connection-manager policy value and the installed-programs entry.
//   DeletePolicyValue()                    deletes "fMinimizeConnections"
//   DeleteUninstallEntry(is64BitSystem)    deletes the entry for the bitness the run's places
//                                          were filled with
// Nothing is logged and results are ignored.
#pragma once

void DeletePolicyValue();
void DeleteUninstallEntry(bool is64BitSystem);
