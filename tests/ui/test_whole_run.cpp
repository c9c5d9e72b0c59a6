// The real uninstaller on this test's empty machine, watched from outside while it runs: its
// window is found by class, its label read back, and the screen captured from inside Wine.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "processes.h"
#include "test_support.h"
#include "ui/progress_window.h"

namespace {

const DWORD kRunTimeoutMs = 30000;  // stops a hang; the run itself takes a few seconds

struct Screen {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top-down
    DWORD At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// A 32-bit top-down bitmap of that size whose pixels the caller reads through *bits.
HBITMAP CreateTopDownDib(HDC dc, int width, int height, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, NULL, 0);
}

// The whole screen's size; only the given area is copied (the rest stays black), since the
// fewer pixels a capture copies, the sooner it is done.
bool CaptureScreen(Screen* screen, const RECT& area)
{
    screen->width = GetSystemMetrics(SM_CXSCREEN);
    screen->height = GetSystemMetrics(SM_CYSCREEN);
    HDC screenDc = GetDC(NULL);
    HDC memoryDc = CreateCompatibleDC(screenDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateTopDownDib(screenDc, screen->width, screen->height, &bits);
    bool ok = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        ok = BitBlt(memoryDc, area.left, area.top, area.right - area.left, area.bottom - area.top,
                    screenDc, area.left, area.top, SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        const DWORD* source = (const DWORD*)bits;
        screen->pixels.assign(source, source + (size_t)screen->width * screen->height);
        for (DWORD& pixel : screen->pixels) pixel &= 0xFFFFFF;
        SelectObject(memoryDc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(NULL, screenDc);
    return ok;
}

bool SaveBitmap(const Screen& screen, const std::string& path)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = screen.width;
    header.biHeight = -screen.height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    DWORD pixelBytes = (DWORD)(screen.pixels.size() * sizeof(DWORD));
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + pixelBytes;
    std::string bytes((const char*)&file, sizeof file);
    bytes.append((const char*)&header, sizeof header);
    bytes.append((const char*)screen.pixels.data(), pixelBytes);
    return WriteWholeFile(path, bytes);
}

// The screenshot goes to this test's temporary folder, and also where the caller asks for it.
std::string KeepScreenshot(const Screen& screen, const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "ui_screenshots";
    MakeDirectories(dir);
    std::string path = dir + "\\" + name;
    EXPECT_TRUE(SaveBitmap(screen, path)) << path;
    std::string wanted = EnvironmentValue("UNINSTALL_SCREENSHOT_DIR");
    if (!wanted.empty()) {
        std::string copy = HostPathToWindows(wanted);
        MakeDirectories(copy);
        copy += std::string("\\") + name;
        EXPECT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE)) << copy;
    }
    return path;
}

struct Watched {
    int started = kRunNotStarted;  // 0, kRunNotStarted or kRunTimedOut
    DWORD exitCode = 0xDEAD;
    bool windowVisible = false;
    RECT windowRect = {};
    std::vector<int> percents;  // every distinct label value read, in the order read
    bool captured = false;
    // Attempts given up: pixels differed, the label moved, nothing of the uninstaller was held.
    int unsteadyCaptures = 0, movedCaptures = 0, unheldCaptures = 0;
    int capturedFrom = -1, capturedTo = -1;  // label values read before and after the capture
    Screen screen;
};

int LabelPercent(HWND window)
{
    char text[32] = {};
    if (!GetWindowTextA(GetDlgItem(window, 1000), text, sizeof text)) return -1;
    int value = -1;
    char sign = 0;
    return sscanf(text, "%d%c", &value, &sign) == 2 && sign == '%' ? value : -1;
}

bool SameWindowPixels(const Screen& a, const Screen& b, const RECT& area)
{
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = std::max(0L, area.top); y < std::min((LONG)a.height, area.bottom); ++y)
        for (int x = std::max(0L, area.left); x < std::min((LONG)a.width, area.right); ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}

// Takes the screenshot with the uninstaller held still: every thread of it but the window's own
// is suspended (the animation between two steps, the worker wherever it is), the window's thread
// is given a moment to finish what it was drawing, and the shot is kept only when the label reads
// the same before and after and two captures agree pixel for pixel. A capture of the running
// window can catch the label half-painted (its background filled, its digits not yet drawn).
void CaptureSteadyWindow(HWND window, int captureFrom, int captureTo, Watched* watched)
{
    RECT area;
    DWORD processId = 0;
    DWORD windowThread = GetWindowThreadProcessId(window, &processId);
    if (!windowThread || !GetWindowRect(window, &area)) return;
    int held = SetThreadsSuspended(processId, windowThread, true);
    Sleep(100);
    Screen first, second;
    int percent = LabelPercent(window);  // where the bar was held, which may be a step on
    bool steadyLabel = percent >= captureFrom && percent <= captureTo && CaptureScreen(&first, area);
    Sleep(20);
    steadyLabel = steadyLabel && CaptureScreen(&second, area) && LabelPercent(window) == percent;
    SetThreadsSuspended(processId, windowThread, false);
    if (held == 0) {
        ++watched->unheldCaptures;
        return;
    }
    if (!steadyLabel) {
        ++watched->movedCaptures;
        return;
    }
    if (!SameWindowPixels(first, second, area)) {
        ++watched->unsteadyCaptures;
        return;
    }
    watched->screen = second;
    watched->capturedFrom = watched->capturedTo = percent;
    watched->captured = true;
}

// Starts the uninstaller and watches it to the end; given a range, the screen is
// captured once while the label shows a value in that range.
Watched RunAndWatch(const std::string& arguments, int captureFrom = -1, int captureTo = -1)
{
    Watched watched;
    std::string commandLine = "\"" + UninstallerPath() + "\"" + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process))
        return watched;
    CloseHandle(process.hThread);
    DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            watched.started = 0;
            GetExitCodeProcess(process.hProcess, &watched.exitCode);
            break;
        }
        if (GetTickCount() - start > kRunTimeoutMs) {
            watched.started = kRunTimedOut;
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
        HWND window = FindWindowA("MyWindows", NULL);
        if (window && IsWindowVisible(window)) {
            if (!watched.windowVisible) GetWindowRect(window, &watched.windowRect);
            watched.windowVisible = true;
            int percent = LabelPercent(window);
            if (percent >= 0 && (watched.percents.empty() || watched.percents.back() != percent))
                watched.percents.push_back(percent);
            if (!watched.captured && percent >= captureFrom && percent <= captureTo)
                CaptureSteadyWindow(window, captureFrom, captureTo, &watched);
        }
        Sleep(1);
    }
    CloseHandle(process.hProcess);
    return watched;
}

TEST(WholeRun, EndsWithExitCodeZeroWhateverTheCommandLine)
{
    const char* const commandLines[] = {
        "",
        " junk",
        " /S /quiet --uninstall=all -y",
        " \"C:\\Program Files\\some where\\x.txt\" \"\" %TEMP% ^& | > nul",
        " 0123456789012345678901234567890123456789012345678901234567890123456789"
        "0123456789012345678901234567890123456789012345678901234567890123456789"
        "0123456789012345678901234567890123456789012345678901234567890123456789"
        "0123456789012345678901234567890123456789012345678901234567890123456789",
    };
    for (const char* arguments : commandLines) {
        SCOPED_TRACE(arguments);
        Watched watched = RunAndWatch(arguments);
        ASSERT_EQ(0, watched.started) << "did not start or did not end in time";
        EXPECT_EQ(0u, watched.exitCode);
        EXPECT_TRUE(watched.windowVisible);
        ASSERT_FALSE(watched.percents.empty());
        // Read from outside, some values slip by; the ones read must rise to the full bar.
        for (size_t i = 1; i < watched.percents.size(); ++i)
            EXPECT_LT(watched.percents[i - 1], watched.percents[i]);
        EXPECT_EQ(kProgressBarFull, watched.percents.back());
    }
}

// A pixel of the window, by client coordinates (the window is borderless, so these are also
// window coordinates).
struct WindowPixels {
    const Screen& screen;
    int left, top;
    DWORD At(int x, int y) const { return screen.At(left + x, top + y); }
    int Count(int x0, int y0, int x1, int y1, bool (*test)(DWORD)) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += test(At(x, y));
        return count;
    }
};

const DWORD kGrey = 0xF0F0F0, kWhite = 0xFFFFFF, kGreen = 0x41964F;  // as 0xRRGGBB
bool IsGrey(DWORD p) { return p == kGrey; }
bool IsWhite(DWORD p) { return p == kWhite; }
bool IsGreen(DWORD p) { return p == kGreen; }
bool IsDark(DWORD p) { return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; }

// What is Wine's own: Wine 8's comctl32 draws the progress bar with the active visual style
// ("Light", switched on in every new prefix) even for a program that, like this one, declares no
// dependency on the version-6 common controls. A themed bar is filled in the theme's colour (blue,
// 48,150,250) and ignores PBM_SETBARCOLOR. Windows gives such a program the version-5 controls,
// which are never themed. With the theme switched off on this test machine, Wine draws the
// classic bar Windows shows, which honours the colours the program sets.
void UseClassicControls()
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", 0, NULL,
                              0, KEY_SET_VALUE, NULL, &key, NULL));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "ThemeActive", 0, REG_SZ, (const BYTE*)"0", 2));
    RegCloseKey(key);
}

// The label's text for a percentage, drawn black on white into a 35 x 20 bitmap the way a static
// control draws its text (the system font, left-aligned, wrapped at word breaks).
Screen LabelAsTheSystemDrawsIt(int percent)
{
    char text[16];
    snprintf(text, sizeof text, "%3d%%", percent);
    Screen label;
    label.width = 35;
    label.height = 20;
    HDC screenDc = GetDC(NULL);
    HDC memoryDc = CreateCompatibleDC(screenDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateTopDownDib(screenDc, label.width, label.height, &bits);
    HGDIOBJ oldBitmap = SelectObject(memoryDc, bitmap);
    HGDIOBJ oldFont = SelectObject(memoryDc, GetStockObject(SYSTEM_FONT));
    RECT area = {0, 0, label.width, label.height};
    FillRect(memoryDc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetTextColor(memoryDc, RGB(0, 0, 0));
    SetBkColor(memoryDc, RGB(255, 255, 255));
    DrawTextA(memoryDc, text, -1, &area, DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK);
    GdiFlush();
    const DWORD* source = (const DWORD*)bits;
    label.pixels.assign(source, source + label.width * label.height);
    for (DWORD& pixel : label.pixels) pixel &= 0xFFFFFF;
    SelectObject(memoryDc, oldFont);
    SelectObject(memoryDc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(NULL, screenDc);
    return label;
}

TEST(WholeRun, ScreenshotShowsTheWindowWithItsColours)
{
    UseClassicControls();
    Watched watched = RunAndWatch("", 25, 85);
    ASSERT_EQ(0, watched.started);
    EXPECT_EQ(0u, watched.exitCode);
    ASSERT_TRUE(watched.captured) << "no steady screenshot while the bar stood between 25 and 85 %: "
                                  << watched.movedCaptures << " while the label moved, "
                                  << watched.unsteadyCaptures << " with differing pixels, "
                                  << watched.unheldCaptures << " with no thread held";
    std::string saved = KeepScreenshot(watched.screen, "progress_window.bmp");
    SCOPED_TRACE("screenshot: " + saved + ", label read " + std::to_string(watched.capturedFrom) +
                 " before and " + std::to_string(watched.capturedTo) + " after");

    EXPECT_EQ(320, watched.windowRect.left);
    EXPECT_EQ(180, watched.windowRect.top);
    EXPECT_EQ(670, watched.windowRect.right);
    EXPECT_EQ(380, watched.windowRect.bottom);
    WindowPixels window = {watched.screen, 320, 180};

    // Borderless: the window's own colours reach its four corners, and the title panel fills
    // the top 150 rows edge to edge.
    EXPECT_EQ(kGrey, window.At(0, 0));
    EXPECT_EQ(kGrey, window.At(349, 0));
    EXPECT_EQ(kGrey, window.At(0, 149));
    EXPECT_EQ(kWhite, window.At(0, 150));
    EXPECT_EQ(kWhite, window.At(0, 199));
    EXPECT_EQ(kWhite, window.At(349, 199));
    int titleArea = 350 * 150;
    int grey = window.Count(0, 0, 350, 150, IsGrey);
    int dark = window.Count(0, 0, 350, 150, IsDark);
    EXPECT_GT(grey, titleArea * 9 / 10);
    EXPECT_GT(dark, 100) << "no black title text";
    EXPECT_EQ(titleArea, grey + window.Count(0, 0, 350, 150, [](DWORD p) {
                  return p != kGrey && (p & 0xFF) == ((p >> 8) & 0xFF) &&
                         (p & 0xFF) == ((p >> 16) & 0xFF);
              })) << "title panel holds more than grey and its grey-scale text";

    // The bar, inside its one-pixel edge: filled part green from the left, the rest white.
    int inner = 280 - 2;
    int filledBefore = inner * watched.capturedFrom / 100;
    int filledAfter = inner * watched.capturedTo / 100;
    int row = 180;
    EXPECT_GT(window.Count(21, row, 21 + filledBefore * 3 / 4, row + 1, IsGreen),
              filledBefore / 3) << "the filled part is not green";
    // A classic bar draws whole chunks (14 pixels here), so its end may run up to one chunk and
    // one step past the label value read.
    int unfilledFrom = 21 + filledAfter + 20;
    EXPECT_EQ(0, window.Count(unfilledFrom, 172, 298, 188, IsGreen)) << "green past the position";
    EXPECT_EQ((298 - unfilledFrom) * 16, window.Count(unfilledFrom, 172, 298, 188, IsWhite))
        << "the unfilled part is not white";

    // The label: black text on white right of the bar, pixel for pixel as the system draws the
    // label's text in its place. What Wine's own: Wine has no "System" bitmap font and falls back
    // to DejaVu Sans, in which " 40%" is 36 pixels wide; in the 35-pixel label it wraps after
    // the leading space, and only the top row of the digits shows below the empty first line.
    Screen label = LabelAsTheSystemDrawsIt(watched.capturedFrom);
    int labelDark = 0, mismatched = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 35; ++x) {
            labelDark += IsDark(label.At(x, y));
            mismatched += IsDark(label.At(x, y)) != IsDark(window.At(300 + x, 170 + y));
        }
    EXPECT_GT(labelDark, 0) << "the label's text draws nothing";
    EXPECT_EQ(0, mismatched) << "the label is not its text in black";
    EXPECT_GT(window.Count(300, 170, 335, 190, IsWhite), 35 * 20 / 2);
}

}  // namespace
