// Progress animation: moves the bar one percent at a time, never ahead of the worker.
//   ProgressAnimator(ui)        thread body; sends WM_DESTROY to the window once the worker has
//                               reported kProgressFinished
//   FormatPercentLabel(...)     the label text for one step, "%3d%%"
#pragma once
#include <windows.h>
#include <stddef.h>

DWORD WINAPI ProgressAnimator(void* ui);
void FormatPercentLabel(char* text, size_t textSize, int percent);
