// The real progress window, created by the program's own code in this process, read back through
// the window manager's functions and driven through real messages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "machine_policy.h"
#include "ui/progress_window.h"

namespace {

void DrainMessages(DWORD ms, bool* quitSeen = nullptr, WPARAM* quitCode = nullptr)
{
    DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (quitSeen) *quitSeen = true;
                if (quitCode) *quitCode = message.wParam;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

// The window's record these cases share, as the run keeps its own.
ProgressUi gWindowUi;

// A fresh window each time: the class can be registered once per process, so it goes first.
void CreateFreshWindow()
{
    if (gWindowUi.window && IsWindow(gWindowUi.window)) DestroyWindow(gWindowUi.window);
    DrainMessages(0);  // the quit message that destruction posts
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));
    gWindowUi = ProgressUi();
    gWindowUi.progress = 77;  // so that the reset to 0 shows
    CreateProgressWindow(&gWindowUi, GetModuleHandleA(NULL));
    ASSERT_TRUE(gWindowUi.window != NULL);
}

std::string WindowText(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

COLORREF BrushColour(HBRUSH brush)
{
    LOGBRUSH logBrush = {};
    if (!brush || GetObjectA(brush, sizeof logBrush, &logBrush) != sizeof logBrush) return 0x1000000;
    EXPECT_EQ((UINT)BS_SOLID, logBrush.lbStyle);
    return logBrush.lbColor;
}

// Mostly waiting, a tenth of its wall on a processor: each time a shown window is hidden or
// destroyed, Wine's X11 driver waits 2 s for a window manager's answer, and the tests' X servers
// have none; then the close requests' fixed pauses. The message box comes well within the
// answerer's 10 s, and nothing else must end within a bound.
MACHINE_POLICY("ProgressWindow", "load:waiting");

TEST(ProgressWindow, IsCreatedHiddenWithItsClassGeometryAndState)
{
    CreateFreshWindow();
    const ProgressUi& ui = gWindowUi;
    HINSTANCE instance = GetModuleHandleA(NULL);
    EXPECT_EQ(instance, ui.instance);
    EXPECT_EQ(kProgressNotStarted, CurrentProgress(&ui));

    WNDCLASSA windowClass = {};
    ASSERT_TRUE(GetClassInfoA(instance, kProgressWindowClassName, &windowClass));
    EXPECT_EQ((UINT)(CS_HREDRAW | CS_VREDRAW), windowClass.style);
    EXPECT_EQ((WNDPROC)ProgressWndProc, windowClass.lpfnWndProc);
    EXPECT_EQ(0, windowClass.cbClsExtra);
    EXPECT_EQ(0, windowClass.cbWndExtra);
    EXPECT_EQ(LoadIconA(NULL, IDI_APPLICATION), windowClass.hIcon);
    EXPECT_EQ(LoadCursorA(NULL, IDC_ARROW), windowClass.hCursor);
    EXPECT_EQ(ui.backgroundBrush, windowClass.hbrBackground);
    EXPECT_EQ(nullptr, windowClass.lpszMenuName);

    EXPECT_EQ(0xFFFFFFu, BrushColour(ui.backgroundBrush));
    EXPECT_EQ(0xFFFFFFu, BrushColour(ui.percentBrush));
    EXPECT_EQ(0xF0F0F0u, BrushColour(ui.titleBrush));

    // The name other programs find the window by (held to its published text in
    // test_published_texts.cpp).
    EXPECT_EQ(kProgressWindowClassName, ClassOf(ui.window));
    EXPECT_FALSE(IsWindowVisible(ui.window));
    // The system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ((LONG)WS_POPUP, GetWindowLongA(ui.window, GWL_STYLE) & ~WS_CLIPSIBLINGS);
    EXPECT_EQ(0, GetWindowLongA(ui.window, GWL_EXSTYLE));  // not topmost either
    EXPECT_EQ("", WindowText(ui.window));
    EXPECT_EQ(nullptr, GetParent(ui.window));
    EXPECT_EQ(nullptr, GetWindow(ui.window, GW_OWNER));
    EXPECT_EQ(nullptr, GetMenu(ui.window));
    RECT frame, client;
    GetWindowRect(ui.window, &frame);
    GetClientRect(ui.window, &client);
    // The geometry stated once, letter for letter, here; the other tests read the program's
    // boxes (kProgressWindowBox and the controls' boxes, ui/progress_window.h).
    EXPECT_EQ(320, frame.left);
    EXPECT_EQ(180, frame.top);
    EXPECT_EQ(350, frame.right - frame.left);
    EXPECT_EQ(200, frame.bottom - frame.top);
    EXPECT_EQ(350, client.right);  // no caption, no border: the client area is the whole window
    EXPECT_EQ(200, client.bottom);
}

TEST(ProgressWindow, HasItsThreeControls)
{
    CreateFreshWindow();
    const ProgressUi& ui = gWindowUi;
    struct Control {
        HWND handle;
        const char* className;
        int id;
        int x, y, width, height;
        LONG style;
        const char* text;
    } const controls[] = {
        {ui.percentLabel, "Static", kPercentLabelId, 300, 170, 35, 20, WS_CHILD | WS_VISIBLE, "0%"},
        {ui.progressBar, PROGRESS_CLASSA, kProgressBarId, 20, 170, 280, 20, WS_CHILD | WS_VISIBLE,
         ""},
        {ui.titleLabel, "Static", kTitleLabelId, 0, 0, 350, 150,
         WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
         kProgressWindowTitle},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        // Wine, like recent Windows, also finds the bar's class on demand, so this cannot show
        // whether the program initialises the common controls; the PE test checks the import.
        ASSERT_TRUE(c.handle != NULL);
        EXPECT_EQ(c.handle, GetDlgItem(ui.window, c.id));
        EXPECT_EQ(ui.window, GetParent(c.handle));
        EXPECT_STRCASEEQ(c.className, ClassOf(c.handle).c_str());
        EXPECT_EQ(c.style, GetWindowLongA(c.handle, GWL_STYLE));
        // The progress bar gives itself a static edge when it is created; nothing else may be set.
        LONG extra = c.handle == ui.progressBar ? WS_EX_STATICEDGE : 0;
        EXPECT_EQ(0, GetWindowLongA(c.handle, GWL_EXSTYLE) & ~extra);
        EXPECT_EQ(c.text, WindowText(c.handle));
        RECT rect;
        GetWindowRect(c.handle, &rect);
        MapWindowPoints(NULL, ui.window, (POINT*)&rect, 2);
        EXPECT_EQ(c.x, rect.left);
        EXPECT_EQ(c.y, rect.top);
        EXPECT_EQ(c.width, rect.right - rect.left);
        EXPECT_EQ(c.height, rect.bottom - rect.top);
    }
}

TEST(ProgressWindow, ColoursTheTitleAndTheLabelOnly)
{
    CreateFreshWindow();
    HWND other = CreateWindowExA(0, "Static", "x", WS_CHILD, 0, 0, 10, 10, gWindowUi.window, NULL,
                                 GetModuleHandleA(NULL), NULL);
    struct Case {
        HWND control;
        HBRUSH brush;
        COLORREF text, background;
    } const cases[] = {
        {gWindowUi.titleLabel, gWindowUi.titleBrush, 0x000000, 0xF0F0F0},
        {gWindowUi.percentLabel, gWindowUi.percentBrush, 0x000000, 0xFFFFFF},
        // Anything else is left as it is, with no brush.
        {gWindowUi.progressBar, NULL, 0x123456, 0x654321},
        {other, NULL, 0x123456, 0x654321},
    };
    HDC dc = CreateCompatibleDC(NULL);
    for (const Case& c : cases) {
        SetTextColor(dc, 0x123456);
        SetBkColor(dc, 0x654321);
        LRESULT result =
            SendMessageA(gWindowUi.window, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)c.control);
        EXPECT_EQ((LRESULT)c.brush, result);
        EXPECT_EQ(c.text, GetTextColor(dc));
        EXPECT_EQ(c.background, GetBkColor(dc));
    }
    DeleteDC(dc);
}

// The run makes its window for the program-wide record; the procedure must answer from the
// record its own window was made for all the same, with the program-wide one left empty.
TEST(ProgressWindow, AnswersFromTheRecordItsWindowWasMadeFor)
{
    CreateFreshWindow();
    DestroyWindow(gWindowUi.window);
    DrainMessages(0);
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));
    gWindowUi = ProgressUi();
    ProgressUi own = ProgressUi();
    CreateProgressWindow(&own, GetModuleHandleA(NULL));
    ASSERT_TRUE(own.window != NULL);
    EXPECT_EQ(&own, ProgressUiOf(own.window));
    HDC dc = CreateCompatibleDC(NULL);
    EXPECT_EQ((LRESULT)own.titleBrush,
              SendMessageA(own.window, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)own.titleLabel));
    EXPECT_EQ((LRESULT)own.percentBrush,
              SendMessageA(own.window, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)own.percentLabel));
    DeleteDC(dc);
    DestroyWindow(own.window);
    DrainMessages(0);
}

TEST(ProgressWindow, DestroyPostsTheQuitMessageWithExitCodeZero)
{
    CreateFreshWindow();
    // Sent, as the animator does: the window itself stays.
    EXPECT_EQ(0, SendMessageA(gWindowUi.window, WM_DESTROY, 0, 0));
    bool quit = false;
    WPARAM code = 99;
    DrainMessages(50, &quit, &code);
    EXPECT_TRUE(quit);
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(IsWindow(gWindowUi.window));
}

// Every way of asking the window to close, as real messages through the default handling.
struct CloseRequest {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
} const kCloseRequests[] = {
    {"WM_CLOSE", WM_CLOSE, 0, 0},
    {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0},
    {"Alt+F4", WM_SYSKEYDOWN, VK_F4, (LPARAM)(KF_ALTDOWN << 16) | 1},
};

TEST(ProgressWindow, RefusesEveryCloseRequest)
{
    for (const CloseRequest& request : kCloseRequests) {
        SCOPED_TRACE(request.name);
        CreateFreshWindow();
        ShowWindow(gWindowUi.window, SW_SHOW);
        for (ProgressStep progress : {kProgressNotStarted, kProgressNoticeOpen, kProgressRemoving,
                                      kProgressRemoved, kProgressBarFull, kProgressFinished}) {
            ReportProgress(&gWindowUi, progress);
            PostMessageA(gWindowUi.window, request.message, request.wParam, request.lParam);
            bool quit = false;
            DrainMessages(60, &quit);
            EXPECT_TRUE(IsWindow(gWindowUi.window)) << "closed at " << progress;
            EXPECT_FALSE(quit) << "quit at " << progress;
        }
        // Only the window's own end (the animation's WM_DESTROY) ends the loop, with code 0.
        SendMessageA(gWindowUi.window, WM_DESTROY, 0, 0);
        bool quit = false;
        WPARAM code = 99;
        DrainMessages(100, &quit, &code);
        EXPECT_TRUE(quit);
        EXPECT_EQ(0u, code);
    }
}

struct MessageBoxSeen {
    bool found = false;
    std::string text;
    bool owned = true;
    bool errorIcon = false;
};

BOOL CALLBACK FindBoxText(HWND child, LPARAM argument)
{
    MessageBoxSeen* seen = (MessageBoxSeen*)argument;
    if (_stricmp(ClassOf(child).c_str(), "Static") != 0 || !IsWindowVisible(child)) return TRUE;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        HICON icon = (HICON)SendMessageA(child, STM_GETICON, 0, 0);
        seen->errorIcon = icon && icon == LoadIconA(NULL, IDI_ERROR);
    } else if (!WindowText(child).empty()) {
        seen->text = WindowText(child);
    }
    return TRUE;
}

DWORD WINAPI AnswerMessageBox(void* argument)
{
    MessageBoxSeen* seen = (MessageBoxSeen*)argument;
    for (int i = 0; i < 1000; ++i) {
        HWND box = FindWindowA("#32770", kProgressWindowClassName);
        if (box && IsWindowVisible(box)) {
            seen->found = true;
            seen->owned = GetWindow(box, GW_OWNER) != NULL;
            EnumChildWindows(box, FindBoxText, (LPARAM)seen);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(10);
    }
    return 0;
}

TEST(ProgressWindow, ReportsAFailedRegistrationInAMessageBoxAndCreatesNothing)
{
    CreateFreshWindow();
    DestroyWindow(gWindowUi.window);
    DrainMessages(0);
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));
    // Someone else's class of that name makes the registration fail.
    WNDCLASSA taken = {};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(NULL);
    taken.lpszClassName = kProgressWindowClassName;
    ASSERT_TRUE(RegisterClassA(&taken));

    MessageBoxSeen seen;
    HANDLE answerer = CreateThread(NULL, 0, AnswerMessageBox, &seen, 0, NULL);
    ProgressUi ui = {};
    CreateProgressWindow(&ui, GetModuleHandleA(NULL));
    WaitForSingleObject(answerer, 15000);
    CloseHandle(answerer);

    EXPECT_TRUE(seen.found);
    EXPECT_EQ(kRegisterClassFailedText, seen.text);
    EXPECT_FALSE(seen.owned);
    EXPECT_TRUE(seen.errorIcon);
    EXPECT_EQ(nullptr, ui.window);
    EXPECT_EQ(nullptr, ui.percentLabel);
    EXPECT_EQ(nullptr, ui.progressBar);
    EXPECT_EQ(nullptr, ui.titleLabel);
    EXPECT_EQ(nullptr, FindWindowA(kProgressWindowClassName, NULL));
    UnregisterClassA(kProgressWindowClassName, GetModuleHandleA(NULL));
}

}  // namespace
