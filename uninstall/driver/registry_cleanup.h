// Registry clean-up: the connection-manager policy value and the installed-programs entry.
//   DeletePolicyValue(journal)             deletes "fMinimizeConnections"
//   DeleteUninstallEntry(journal, is64BitSystem)
//                                          deletes the entry for the bitness the run's places
//                                          were filled with (core/system_kind.h: SystemKind)
//   kPolicyKey, kPolicyValue               the policy's key (under HKEY_LOCAL_MACHINE) and value
//   kUninstallEntry64, kUninstallEntry32   the entry on 64-bit and on 32-bit Windows
// Nothing is logged: what was deleted is counted in the journal (core/run_journal.h).
#pragma once

extern const char kPolicyKey[];
extern const char kPolicyValue[];
extern const wchar_t kUninstallEntry64[];
extern const wchar_t kUninstallEntry32[];

struct RunJournal;

void DeletePolicyValue(RunJournal* journal);
void DeleteUninstallEntry(RunJournal* journal, bool is64BitSystem);
