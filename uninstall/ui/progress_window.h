// Progress window: the borderless popup with its title, bar and percentage label.
//   ProgressUi               the program-wide record of handles, brushes and the progress value
//   gProgressUi              its one instance
//   kProgressFinished        the progress value that means the worker has finished (120)
//   CreateProgressWindow()   registers "MyWindows" and creates the hidden window and controls
//   ProgressWndProc()        the window procedure; refuses every close request (the window ends
//                            itself once the bar is full)
#pragma once
#include <windows.h>

enum {
    kPercentLabelId = 1000,
    kProgressBarId = 1001,
    kTitleLabelId = 1002,
    kProgressFinished = 120,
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

void CreateProgressWindow(ProgressUi* ui, HINSTANCE instance);
LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
