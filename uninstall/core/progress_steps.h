// Progress steps: what the worker (core/run_sequence) reports as it goes, read by the progress
// window and its animation.
//   ProgressStep      the steps, in the order the worker reports them, and the bar's full mark
#pragma once
#include <windows.h>

// The bar runs from 0 to kProgressBarFull and never ahead of the last step reported.
enum ProgressStep : LONG {
    kProgressNotStarted = 0,
    kProgressNoticeOpen = 10,   // the worker has begun and opens the uninstall notice
    kProgressRemoving = 40,     // devices, driver packages and registry entries go
    kProgressRemoved = 99,      // all removed; the notice is released
    kProgressBarFull = 100,
    kProgressFinished = 120,    // the worker has ended: past the bar, so the bar can show 100 %
};
