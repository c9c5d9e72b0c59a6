// Progress window: registers "MyWindows", creates the hidden popup with its title, bar and
// percentage label, and answers the window's messages.
#include "ui/progress_window.h"

#include <commctrl.h>

#include "core/system_dlls.h"

const char kProgressWindowClassName[] = "MyWindows";
const char kRegisterClassFailedText[] = "register class failed";
const char kProgressWindowTitle[] = "WIFI6 USB 802.11AX Wireless Adapter Uninstall";
static const COLORREF kWhite = 0xFFFFFF;
static const COLORREF kLightGrey = 0xF0F0F0;
static const COLORREF kBlack = 0x000000;

void ReportProgress(ProgressUi* ui, ProgressStep step)
{
    InterlockedExchange(&ui->progress, step);
}

// An aligned 32-bit load is atomic; volatile makes every poll a fresh load.
LONG CurrentProgress(const ProgressUi* ui)
{
    return ui->progress;
}

ProgressUi* ProgressUiOf(HWND window)
{
    return (ProgressUi*)GetWindowLongPtrA(window, GWLP_USERDATA);
}

void CreateProgressWindow(ProgressUi* ui, HINSTANCE instance)
{
    ui->instance = instance;
    ui->backgroundBrush = CreateSolidBrush(kWhite);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ProgressWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = ui->backgroundBrush;
    windowClass.lpszClassName = kProgressWindowClassName;
    if (!RegisterClassA(&windowClass)) {
        MessageBoxA(NULL, kRegisterClassFailedText, kProgressWindowClassName, MB_ICONERROR);
        return;
    }

    // The record goes with the window, so its procedure reads the record it was made for.
    const ControlBox& box = kProgressWindowBox;
    ui->window = CreateWindowExA(0, kProgressWindowClassName, NULL, WS_POPUP, box.left, box.top, box.width,
                                 box.height, NULL, NULL, instance, ui);
    ReportProgress(ui, kProgressNotStarted);

    const ControlBox& label = kPercentLabelBox;
    ui->percentLabel = CreateWindowExA(0, "Static", "0%", WS_CHILD | WS_VISIBLE, label.left, label.top,
                                       label.width, label.height, ui->window,
                                       (HMENU)(INT_PTR)kPercentLabelId, instance, NULL);
    // "msctls_progress32" belongs to comctl32 and exists only once that library is loaded and
    // initialised. Not every system loads it on demand for a program without a common-controls
    // manifest, and loading alone does not initialise it: without this the bar could be missing.
    // comctl32 is no KnownDLL: imported, it would be looked for in the program's own folder first.
    typedef BOOL(WINAPI * InitCommonControlsExFunction)(const INITCOMMONCONTROLSEX* controls);
    HMODULE commonControls = LoadSystemDll("comctl32.dll");
    InitCommonControlsExFunction initCommonControls =
        OptionalExport<InitCommonControlsExFunction>(commonControls, "InitCommonControlsEx");
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    if (initCommonControls) initCommonControls(&controls);
    const ControlBox& bar = kProgressBarBox;
    ui->progressBar = CreateWindowExA(0, PROGRESS_CLASSA, NULL, WS_CHILD | WS_VISIBLE, bar.left, bar.top,
                                      bar.width, bar.height, ui->window, (HMENU)(INT_PTR)kProgressBarId,
                                      instance, NULL);
    ui->percentBrush = CreateSolidBrush(kWhite);

    const ControlBox& title = kTitleLabelBox;
    ui->titleLabel = CreateWindowExA(0, "static", kProgressWindowTitle,
                                     WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, title.left, title.top,
                                     title.width, title.height, ui->window, (HMENU)(INT_PTR)kTitleLabelId,
                                     instance, NULL);
    ui->titleBrush = CreateSolidBrush(kLightGrey);
}

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          (LONG_PTR)((const CREATESTRUCTA*)lParam)->lpCreateParams);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CTLCOLORSTATIC: {
        const ProgressUi* ui = ProgressUiOf(window);
        HDC dc = (HDC)wParam;
        HWND control = (HWND)lParam;
        if (!ui || !control) return 0;
        if (control == ui->titleLabel) {
            SetTextColor(dc, kBlack);
            SetBkColor(dc, kLightGrey);
            return (LRESULT)ui->titleBrush;
        }
        if (control == ui->percentLabel) {
            SetTextColor(dc, kBlack);
            SetBkColor(dc, kWhite);
            return (LRESULT)ui->percentBrush;
        }
        return 0;
    }
    case WM_CLOSE:
        // The window goes by itself once the bar is full, or past the worker's bound with the
        // removals unfinished. Closing it before would post the quit message and cut the
        // removals off half-way, or, once the worker has finished, cut the bar off before it
        // shows the end (the worker is often done while the bar still climbs). Alt+F4 and
        // SC_CLOSE both arrive here through the default handling.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
