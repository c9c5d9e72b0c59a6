// Progress window: the borderless popup with its title, bar and percentage label.
//   ProgressUi               the program-wide record of handles, brushes and the progress value
//   gProgressUi              its one instance
//   ProgressStep             the values the worker reports, in the order it reports them
//   ReportProgress(ui, step) the worker's side: publishes a step
//   CurrentProgress(ui)      the reading side: the last step published
//   ProgressUiOf(window)     the record a window made by CreateProgressWindow was made for
//   kProgressWindowClassName "MyWindows", the window's class
//   CreateProgressWindow()   registers that class and creates the hidden window and controls
//   ProgressWndProc()        the window procedure; refuses every close request (the run ends
//                            the window once the bar is full, or past the worker's bound)
#pragma once
#include <windows.h>

extern const char kProgressWindowClassName[];

enum {
    kPercentLabelId = 1000,
    kProgressBarId = 1001,
    kTitleLabelId = 1002,
};

// The bar runs from 0 to kProgressBarFull and never ahead of the last step reported.
enum ProgressStep : LONG {
    kProgressNotStarted = 0,
    kProgressNoticeOpen = 10,   // the worker has begun and opens the uninstall notice
    kProgressRemoving = 40,     // devices, driver packages and registry entries go
    kProgressRemoved = 99,      // all removed; the notice is released
    kProgressBarFull = 100,
    kProgressFinished = 120,    // the worker has ended: past the bar, so the bar can show 100 %
};

struct ProgressUi {
    HINSTANCE instance;
    HBRUSH backgroundBrush;
    HWND window;
    HWND percentLabel;
    HWND progressBar;
    HBRUSH percentBrush;
    HWND titleLabel;
    HBRUSH titleBrush;
    volatile LONG progress;  // one writer (worker), one reader (animation); aligned 32-bit stores
};

extern ProgressUi gProgressUi;

void ReportProgress(ProgressUi* ui, ProgressStep step);
LONG CurrentProgress(const ProgressUi* ui);
ProgressUi* ProgressUiOf(HWND window);

void CreateProgressWindow(ProgressUi* ui, HINSTANCE instance);
LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
