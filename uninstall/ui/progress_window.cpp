// PLACEHOLDER: to be implemented
#include "ui/progress_window.h"
ProgressUi gProgressUi;
void CreateProgressWindow(ProgressUi*, HINSTANCE) {}
LRESULT CALLBACK ProgressWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
