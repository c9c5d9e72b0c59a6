// Progress animation: steps the bar and the label up to the worker's progress value and ends the
// run once the worker reports that it has finished.
#include "ui/progress_animation.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include "core/progress_steps.h"
#include "core/time_limits.h"
#include "ui/progress_window.h"

void FormatPercentLabel(char* text, size_t textSize, int percent)
{
    if (!text || textSize == 0) return;
    snprintf(text, textSize, "%3d%%", percent);
}

DWORD WINAPI ProgressAnimator(void* argument)
{
    ProgressUi* ui = (ProgressUi*)argument;
    SendMessageA(ui->progressBar, PBM_SETBARCOLOR, 0, (LPARAM)0x004F9641);
    SendMessageA(ui->progressBar, PBM_SETBKCOLOR, 0, (LPARAM)0xFFFFFF);
    SendMessageA(ui->progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, kProgressBarFull));
    ShowWindow(ui->progressBar, SW_SHOW);
    ShowWindow(ui->titleLabel, SW_SHOW);
    ShowWindow(ui->percentLabel, SW_SHOW);

    char text[64];
    for (int i = 0; i <= kProgressBarFull; ++i) {
        while (i > CurrentProgress(ui)) Sleep(kProgressPollMs);
        memset(text, 0, sizeof text);
        SendMessageA(ui->progressBar, PBM_SETPOS, (WPARAM)i, 0);
        FormatPercentLabel(text, sizeof text, i);
        SetDlgItemTextA(ui->window, kPercentLabelId, text);
        Sleep(kProgressStepPauseMs);
    }
    while (CurrentProgress(ui) != kProgressFinished) Sleep(kProgressPollMs);
    SendMessageA(ui->window, WM_DESTROY, 0, 0);
    return 0;
}
