// The real uninstaller on this test's empty machine, watched from outside by the window watch
// while it runs: every label it shows, and a shot of its window taken with the uninstaller held
// still.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "machine_policy.h"
#include "test_support.h"
#include "ui/progress_animation.h"
#include "ui/progress_window.h"
#include "watch_client.h"
#include "window_shot.h"

namespace {

const DWORD kRunBoundMs = 100000;  // stops a hang; through qemu on a loaded machine a run takes long

struct WatchedRun {
    bool ended = false;
    DWORD exitCode = 0xDEAD;
    std::string how, watchProblem;
    std::vector<WatchEvent> events;
};

// Starts the watch with the arguments given, then the uninstaller, and reads the watch back once
// the run has ended.
WatchedRun RunAndWatch(const std::string& arguments, const std::vector<std::string>& watchArguments)
{
    WatchedRun watched;
    WindowWatch watch;
    if (!watch.Start(watchArguments, &watched.watchProblem)) return watched;
    ChildStart how;
    how.commandLine = "\"" + UninstallerPath() + "\"" + arguments;
    how.hidden = false;
    ChildProcess run = RunChild("the uninstaller", how, kRunBoundMs);
    watched.ended = run.WaitForEnd(0);
    watched.exitCode = run.ExitCode();
    watched.how = run.Describe();
    watched.events = watch.Finish(&watched.watchProblem);
    return watched;
}

// Each run its own machine, whose Fonts folder gets the System font Windows draws the label with
// (tests/ui/install_system_font.sh).
MACHINE_POLICY("WholeRun", "prefix:own setup:system-font");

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
        WatchedRun watched = RunAndWatch(arguments, {});
        ASSERT_TRUE(watched.ended) << watched.how << watched.watchProblem;
        EXPECT_EQ(0u, watched.exitCode) << watched.how;
        EXPECT_EQ("", watched.watchProblem);
        EXPECT_TRUE(FindEvent(watched.events, "visible")) << "the window was never shown";
        // Each value once: the label's first text, "0%", and the first step's "  0%" are one value.
        std::vector<int> percents = LabelPercents(watched.events);
        percents.erase(std::unique(percents.begin(), percents.end()), percents.end());
        ASSERT_FALSE(percents.empty());
        // Read from outside, some values slip by; the ones read must rise to the full bar.
        for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);
        EXPECT_EQ(kProgressBarFull, percents.back());
    }
}

// A pixel of the window, by client coordinates (the window is borderless, so these are also
// window coordinates, and the shot is of the window's area).
struct WindowPixels {
    const WindowShot& shot;
    uint32_t At(int x, int y) const { return shot.At(x, y); }
    int Count(int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += test(At(x, y));
        return count;
    }
};

const uint32_t kGrey = 0xF0F0F0, kWhite = 0xFFFFFF, kGreen = 0x41964F;  // as 0xRRGGBB
bool IsGrey(uint32_t p) { return p == kGrey; }
bool IsWhite(uint32_t p) { return p == kWhite; }
bool IsGreen(uint32_t p) { return p == kGreen; }
bool IsDark(uint32_t p) { return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96; }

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

const int kLabelLeft = kPercentLabelBox.left, kLabelTop = kPercentLabelBox.top;
const int kLabelWidth = kPercentLabelBox.width, kLabelHeight = kPercentLabelBox.height;

// The label's text, measured and drawn with the font a static control uses when its program sets
// none (the program sets none): the system font.
SIZE LabelTextExtent(const char* text)
{
    HDC screenDc = GetDC(NULL);
    HGDIOBJ oldFont = SelectObject(screenDc, GetStockObject(SYSTEM_FONT));
    SIZE extent = {};
    GetTextExtentPoint32A(screenDc, text, lstrlenA(text), &extent);
    SelectObject(screenDc, oldFont);
    ReleaseDC(NULL, screenDc);
    return extent;
}

// The text on one line, black on white, in a box of the label's size: what a readable label shows.
std::vector<bool> LabelTextOnOneLine(const char* text)
{
    HDC screenDc = GetDC(NULL);
    HDC memoryDc = CreateCompatibleDC(screenDc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kLabelWidth;
    info.bmiHeader.biHeight = -kLabelHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ oldBitmap = SelectObject(memoryDc, bitmap);
    HGDIOBJ oldFont = SelectObject(memoryDc, GetStockObject(SYSTEM_FONT));
    RECT area = {0, 0, kLabelWidth, kLabelHeight};
    FillRect(memoryDc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SetTextColor(memoryDc, RGB(0, 0, 0));
    SetBkColor(memoryDc, RGB(255, 255, 255));
    DrawTextA(memoryDc, text, -1, &area, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    GdiFlush();
    std::vector<bool> dark(kLabelWidth * kLabelHeight);
    const uint32_t* pixels = (const uint32_t*)bits;
    for (size_t i = 0; i < dark.size(); ++i) dark[i] = IsDark(pixels[i] & 0xFFFFFF);
    SelectObject(memoryDc, oldFont);
    SelectObject(memoryDc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(NULL, screenDc);
    return dark;
}

// The shot also goes where the caller asks for it.
void KeepScreenshot(const std::string& path)
{
    std::string wanted = EnvironmentValue("UNINSTALL_SCREENSHOT_DIR");
    if (wanted.empty()) return;
    std::string copy = HostPathToWindows(wanted);
    MakeDirectories(copy);
    copy += path.substr(path.find_last_of('\\'));
    EXPECT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE)) << copy;
}

TEST(WholeRun, ScreenshotShowsTheWindowWithItsColours)
{
    UseClassicControls();
    const std::string name = "progress_window.bmp";
    WatchedRun watched = RunAndWatch("", {"--shot", name, "25", "85"});
    ASSERT_TRUE(watched.ended) << watched.how << watched.watchProblem;
    EXPECT_EQ(0u, watched.exitCode) << watched.how;
    EXPECT_EQ("", watched.watchProblem);
    WatchShot taken = FindShot(watched.events, name);
    ASSERT_TRUE(taken.saved) << "no shot while the bar stood between 25 and 85 %";
    EXPECT_GT(taken.heldThreads, 0) << "nothing of the uninstaller was held: " << taken.problem;
    EXPECT_TRUE(taken.steady) << taken.captures << " captures of the held window never agreed";
    EXPECT_EQ(taken.percent, taken.percentAfter) << "the label moved while the uninstaller was held";
    std::string path = std::string(kWatchFolder) + "\\" + name;
    KeepScreenshot(path);
    SCOPED_TRACE("screenshot: " + path + ", label " + std::to_string(taken.percent));
    WindowShot shot;
    ASSERT_TRUE(ReadWindowShot(path, &shot));

    const ControlBox& box = kProgressWindowBox;
    EXPECT_EQ(box.left, taken.left);
    EXPECT_EQ(box.top, taken.top);
    EXPECT_EQ(box.left + box.width, taken.right);
    EXPECT_EQ(box.top + box.height, taken.bottom);
    ASSERT_EQ(box.width, shot.width);
    ASSERT_EQ(box.height, shot.height);
    WindowPixels window = {shot};

    // Borderless: the window's own colours reach its four corners, and the title panel fills
    // the top rows edge to edge.
    const int right = box.width - 1, bottom = box.height - 1;
    const int titleWidth = kTitleLabelBox.width, titleHeight = kTitleLabelBox.height;
    EXPECT_EQ(kGrey, window.At(0, 0));
    EXPECT_EQ(kGrey, window.At(right, 0));
    EXPECT_EQ(kGrey, window.At(0, titleHeight - 1));
    EXPECT_EQ(kWhite, window.At(0, titleHeight));
    EXPECT_EQ(kWhite, window.At(0, bottom));
    EXPECT_EQ(kWhite, window.At(right, bottom));
    int titleArea = titleWidth * titleHeight;
    int grey = window.Count(0, 0, titleWidth, titleHeight, IsGrey);
    int dark = window.Count(0, 0, titleWidth, titleHeight, IsDark);
    EXPECT_GT(grey, titleArea * 9 / 10);
    EXPECT_GT(dark, 100) << "no black title text";
    EXPECT_EQ(titleArea, grey + window.Count(0, 0, titleWidth, titleHeight, [](uint32_t p) {
                  return p != kGrey && (p & 0xFF) == ((p >> 8) & 0xFF) &&
                         (p & 0xFF) == ((p >> 16) & 0xFF);
              })) << "title panel holds more than grey and its grey-scale text";

    // The bar, inside its one-pixel edge: filled part green from the left, the rest white.
    const ControlBox& bar = kProgressBarBox;
    const int innerLeft = bar.left + 1, innerRight = bar.left + bar.width - 2;
    const int innerTop = bar.top + 2, innerBottom = bar.top + bar.height - 2;
    int inner = bar.width - 2;
    int filled = inner * taken.percent / 100;
    int row = bar.top + bar.height / 2;
    EXPECT_GT(window.Count(innerLeft, row, innerLeft + filled * 3 / 4, row + 1, IsGreen), filled / 3)
        << "the filled part is not green";
    // A classic bar draws whole chunks (14 pixels here), so its end may run up to one chunk and
    // one step past the label value read.
    int unfilledFrom = innerLeft + filled + 20;
    EXPECT_EQ(0, window.Count(unfilledFrom, innerTop, innerRight, innerBottom, IsGreen)) << "green past the position";
    EXPECT_EQ((innerRight - unfilledFrom) * (innerBottom - innerTop),
              window.Count(unfilledFrom, innerTop, innerRight, innerBottom, IsWhite))
        << "the unfilled part is not white";

    // The label: readable, which a static control's text is when it fits its box on one line
    // (wider, it wraps at the space and the digits fall below the box). The three widest texts it
    // shows must fit, and the shot must show its text on one line, black on white, pixel for
    // pixel. What Wine's own: Wine keeps the System font Windows draws such a label with in
    // Debian's fonts-wine, which the set-up installs; without it Wine falls back to DejaVu Sans,
    // in which "100%" is 40 pixels wide.
    for (int percent : {(int)kProgressNotStarted, (int)kProgressRemoving, (int)kProgressBarFull}) {
        char text[16];
        FormatPercentLabel(text, sizeof text, percent);
        SIZE extent = LabelTextExtent(text);
        EXPECT_LE(extent.cx, kLabelWidth) << "\"" << text << "\" is wider than its label";
        EXPECT_LE(extent.cy, kLabelHeight) << "\"" << text << "\" is taller than its label";
    }
    char shown[16];
    FormatPercentLabel(shown, sizeof shown, taken.percent);
    std::vector<bool> expected = LabelTextOnOneLine(shown);
    int labelDark = 0, mismatched = 0;
    for (int y = 0; y < kLabelHeight; ++y)
        for (int x = 0; x < kLabelWidth; ++x) {
            bool want = expected[y * kLabelWidth + x];
            labelDark += want;
            mismatched += want != IsDark(window.At(kLabelLeft + x, kLabelTop + y));
        }
    EXPECT_GT(labelDark, 0) << "the label's text draws nothing";
    EXPECT_EQ(0, mismatched) << "the label does not show \"" << shown << "\" on one line in black";
    EXPECT_GT(window.Count(kLabelLeft, kLabelTop, kLabelLeft + kLabelWidth, kLabelTop + kLabelHeight, IsWhite),
              kLabelWidth * kLabelHeight / 2);
}

}  // namespace
