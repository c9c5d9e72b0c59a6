// Progress window: the borderless popup with its title, bar and percentage label.
//   ProgressUi               the window's record of handles, brushes and the progress value;
//                            the run keeps its own (core/run_sequence.cpp)
//   ReportProgress(ui, step) the worker's side: publishes a step (ProgressStep, in
//                            core/progress_steps.h beside the worker)
//   CurrentProgress(ui)      the reading side: the last step published
//   ProgressUiOf(window)     the record a window made by CreateProgressWindow was made for
//   kProgressWindowClassName "MyWindows", the window's class
//   kProgressWindowTitle     the title the window shows
//   kRegisterClassFailedText the message box's text when the class cannot be registered (the
//                            class name is its caption)
//   CreateProgressWindow()   registers that class and creates the hidden window and controls
//   ProgressWndProc()        the window procedure; refuses every close request (the run ends
//                            the window once the bar is full, or past the worker's bound)
#pragma once
#include <windows.h>
#include "core/progress_steps.h"

extern const char kProgressWindowClassName[];
extern const char kProgressWindowTitle[];
extern const char kRegisterClassFailedText[];

// Where the window and each control stand, in screen and window pixels.
struct ControlBox {
    int left, top, width, height;
};

constexpr ControlBox kProgressWindowBox = {320, 180, 350, 200};
constexpr ControlBox kTitleLabelBox = {0, 0, 350, 150};
constexpr ControlBox kProgressBarBox = {20, 170, 280, 20};
constexpr ControlBox kPercentLabelBox = {300, 170, 35, 20};

enum {
    kPercentLabelId = 1000,
    kProgressBarId = 1001,
    kTitleLabelId = 1002,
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

void ReportProgress(ProgressUi* ui, ProgressStep step);
LONG CurrentProgress(const ProgressUi* ui);
ProgressUi* ProgressUiOf(HWND window);

void CreateProgressWindow(ProgressUi* ui, HINSTANCE instance);
LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
