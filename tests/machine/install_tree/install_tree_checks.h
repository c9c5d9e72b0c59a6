// The install tree after a run.
//   ExpectOtherKindsFolderKept(state)   the other Windows kind's folder still there
//   ExpectSelfRemoval(run)         the install directory and the script go about two seconds after
//                                  the script started, not before
//   kSelfRemovalBoundMs            how long after the exit the script may take: its interpreter
//                                  and its timeout start through qemu
#pragma once
#include <windows.h>

#include "install_tree_state.h"
#include "uninstaller_run.h"

constexpr DWORD kSelfRemovalBoundMs = 30000;

void ExpectOtherKindsFolderKept(const InstallTreeState& state);
void ExpectSelfRemoval(const UninstallRun& run);
