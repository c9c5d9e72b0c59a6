// The animator against windows of the test's own, which record every message it causes. The test
// thread owns those windows, so it also plays the main thread's part: its pumping is what lets
// the animator's sent messages complete, and it is the one writer of the progress value.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine_policy.h"
#include "ui/progress_animation.h"
#include "ui/progress_window.h"

namespace {

struct Event {
    std::string what;     // "barcolor", "bkcolor", "range", "pos", "show:<control>", "text", "destroy"
    LPARAM value;         // colour, range or position
    std::string text;     // label text
    LONG progressSeen;    // the progress value when the message arrived
};

std::vector<Event> gEvents;
std::vector<LONGLONG> gPositionTimes;  // the performance counter at each "pos"
bool gRecording = false;
ProgressUi gUi;

void Record(const std::string& what, LPARAM value, const std::string& text = "")
{
    if (!gRecording) return;
    gEvents.push_back({what, value, text, gUi.progress});
    if (what == "pos") {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        gPositionTimes.push_back(now.QuadPart);
    }
}

std::string ControlName(HWND window)
{
    if (window == gUi.progressBar) return "bar";
    if (window == gUi.titleLabel) return "title";
    if (window == gUi.percentLabel) return "label";
    return "other";
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PBM_SETBARCOLOR: Record("barcolor", lParam); return 0;
    case PBM_SETBKCOLOR: Record("bkcolor", lParam); return 0;
    case PBM_SETRANGE: Record("range", lParam); return 0;
    case PBM_SETPOS: Record("pos", (LPARAM)wParam); return 0;
    case WM_SHOWWINDOW:
        if (wParam) Record("show:" + ControlName(window), 0);
        break;
    case WM_SETTEXT:
        if (window == gUi.percentLabel) Record("text", 0, (const char*)lParam);
        break;
    case WM_DESTROY:
        if (window == gUi.window) Record("destroy", 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string Percent(int value)
{
    std::string digits = std::to_string(value);
    return std::string(3 - digits.size(), ' ') + digits + "%";
}

// What the animator must cause on a full run, in this order.
std::vector<Event> ExpectedRun()
{
    std::vector<Event> expected = {{"barcolor", 0x004F9641, "", 0}, {"bkcolor", 0xFFFFFF, "", 0},
                                   {"range", 0x00640000, "", 0},    {"show:bar", 0, "", 0},
                                   {"show:title", 0, "", 0},        {"show:label", 0, "", 0}};
    for (int i = kProgressNotStarted; i <= kProgressBarFull; ++i) {
        expected.push_back({"pos", i, "", 0});
        expected.push_back({"text", 0, Percent(i), 0});
    }
    expected.push_back({"destroy", 0, "", 0});
    return expected;
}

std::string Describe(const std::vector<Event>& events)
{
    std::string out;
    for (const Event& e : events) {
        char line[128];
        snprintf(line, sizeof line, "%s %ld '%s' (progress %ld)\n", e.what.c_str(),
                 (long)e.value, e.text.c_str(), (long)e.progressSeen);
        out += line;
    }
    return out;
}

void ExpectSameRun(const std::vector<Event>& expected, const std::vector<Event>& actual)
{
    bool same = expected.size() == actual.size();
    for (size_t i = 0; same && i < expected.size(); ++i)
        same = expected[i].what == actual[i].what && expected[i].value == actual[i].value &&
               expected[i].text == actual[i].text;
    EXPECT_TRUE(same) << "recorded:\n" << Describe(actual);
}

// The animator runs on windows of this process; nothing on the machine changes.
MACHINE_POLICY("AnimatorTest", "prefix:shared");
MACHINE_POLICY("PercentLabel", "prefix:shared");

class AnimatorTest : public ::testing::Test {
protected:
    HANDLE thread = NULL;

    void SetUp() override
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = RecordingProc;
            windowClass.hInstance = GetModuleHandleA(NULL);
            windowClass.lpszClassName = "AnimatorTestWindow";
            ASSERT_TRUE(RegisterClassA(&windowClass));
            registered = true;
        }
        gUi = ProgressUi();
        gEvents.clear();
        gPositionTimes.clear();
        HINSTANCE instance = GetModuleHandleA(NULL);
        gUi.window = CreateWindowExA(0, "AnimatorTestWindow", NULL, WS_POPUP, 0, 0, 350, 200, NULL,
                                     NULL, instance, NULL);
        // Hidden children, so that the animator's show commands each produce a WM_SHOWWINDOW.
        gUi.percentLabel = CreateWindowExA(0, "AnimatorTestWindow", "0%", WS_CHILD, 300, 170, 35,
                                           20, gUi.window, (HMENU)(INT_PTR)kPercentLabelId, instance, NULL);
        gUi.progressBar = CreateWindowExA(0, "AnimatorTestWindow", NULL, WS_CHILD, 20, 170, 280, 20,
                                          gUi.window, (HMENU)(INT_PTR)kProgressBarId, instance, NULL);
        gUi.titleLabel = CreateWindowExA(0, "AnimatorTestWindow", "title", WS_CHILD, 0, 0, 350,
                                         150, gUi.window, (HMENU)(INT_PTR)kTitleLabelId, instance, NULL);
        ASSERT_TRUE(gUi.window && gUi.percentLabel && gUi.progressBar && gUi.titleLabel);
        gRecording = true;
    }

    void TearDown() override
    {
        if (thread) {
            // An animator still running would be blocked in a send to these windows: let it
            // finish before the windows go away.
            InterlockedExchange(&gUi.progress, kProgressFinished);
            Pump(5000, [] { return false; });
            CloseHandle(thread);
        }
        gRecording = false;
        DestroyWindow(gUi.window);
    }

    void Start()
    {
        thread = CreateThread(NULL, 0, ProgressAnimator, &gUi, 0, NULL);
        ASSERT_TRUE(thread != NULL);
    }

    bool AnimatorEnded() { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

    // Handles messages for up to timeoutMs, or until done() holds or the animator has ended.
    template <typename Done>
    bool Pump(DWORD timeoutMs, Done done)
    {
        DWORD start = GetTickCount();
        for (;;) {
            MSG message;
            while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            if (done()) return true;
            if (AnimatorEnded()) {
                while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
                return done();
            }
            if (GetTickCount() - start >= timeoutMs) return false;
            MsgWaitForMultipleObjects(1, &thread, FALSE, 5, QS_ALLINPUT);
        }
    }

    LPARAM LastPosition() const
    {
        for (size_t i = gEvents.size(); i-- > 0;)
            if (gEvents[i].what == "pos") return gEvents[i].value;
        return -1;
    }

    bool Destroyed() const { return !gEvents.empty() && gEvents.back().what == "destroy"; }
};

TEST_F(AnimatorTest, FollowsTheProgressValueAndEndsOnlyAfterTheWorkerHasFinished)
{
    Start();
    // The worker's steps, plus values between them; a full bar itself is not the end.
    const LONG milestones[] = {kProgressNotStarted, kProgressNoticeOpen, 11, kProgressRemoving, 73,
                               kProgressRemoved, kProgressBarFull};
    for (LONG milestone : milestones) {
        InterlockedExchange(&gUi.progress, milestone);
        ASSERT_TRUE(Pump(5000, [&] { return LastPosition() == milestone; }))
            << "bar did not reach " << milestone << "\n" << Describe(gEvents);
        // It must stand there: nothing further while the value stays put.
        size_t seen = gEvents.size();
        Pump(80, [] { return false; });
        EXPECT_FALSE(AnimatorEnded());
        for (size_t i = seen; i < gEvents.size(); ++i)
            EXPECT_EQ("text", gEvents[i].what) << "ran on past " << milestone << "\n"
                                               << Describe(gEvents);
    }
    EXPECT_FALSE(Destroyed()) << "WM_DESTROY before the worker finished";

    InterlockedExchange(&gUi.progress, kProgressFinished);
    ASSERT_TRUE(Pump(5000, [&] { return Destroyed(); })) << Describe(gEvents);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000)) << "animator kept running";
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    EXPECT_EQ(0u, exitCode);

    ExpectSameRun(ExpectedRun(), gEvents);
    for (const Event& e : gEvents) {
        if (e.what == "pos") {
            EXPECT_LE(e.value, e.progressSeen) << "ran ahead of the worker";
        }
        if (e.what == "destroy") {
            EXPECT_EQ(kProgressFinished, e.progressSeen);
        }
    }
}

TEST_F(AnimatorTest, WorkerFinishedBeforeTheAnimatorStartsStillGivesTheFullRun)
{
    InterlockedExchange(&gUi.progress, kProgressFinished);
    Start();
    ASSERT_TRUE(Pump(10000, [&] { return Destroyed(); })) << Describe(gEvents);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000));
    ExpectSameRun(ExpectedRun(), gEvents);
}

// The bar is seen to climb: each percent stands at least 2 ms before the next, so that a full
// run of the bar takes at least about 0.2 s even when the worker has long finished; without the
// pause the bar jumps to its end (here its steps then come half a millisecond apart).
static const double kStepStandsAtLeastMs = 2.0;

TEST_F(AnimatorTest, EachPercentStandsItsPause)
{
    InterlockedExchange(&gUi.progress, kProgressFinished);
    Start();
    ASSERT_TRUE(Pump(10000, [&] { return Destroyed(); })) << Describe(gEvents);
    ASSERT_EQ((size_t)(kProgressBarFull - kProgressNotStarted + 1), gPositionTimes.size());
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    double shortestMs = 1e9;
    for (size_t i = 1; i < gPositionTimes.size(); ++i)
        shortestMs = std::min(shortestMs, 1000.0 * (gPositionTimes[i] - gPositionTimes[i - 1]) / frequency.QuadPart);
    // A tenth off for the counter's rounding.
    EXPECT_GE(shortestMs, 0.9 * kStepStandsAtLeastMs) << "a percent did not stand its pause";
}

TEST(PercentLabel, FormatsThreeRightAlignedPlacesAndAPercentSign)
{
    struct Case {
        int percent;
        const char* text;
    } const cases[] = {{0, "  0%"}, {7, "  7%"}, {10, " 10%"}, {40, " 40%"}, {99, " 99%"},
                       {100, "100%"}};
    for (const Case& c : cases) {
        char text[64];
        memset(text, 'x', sizeof text);
        FormatPercentLabel(text, sizeof text, c.percent);
        EXPECT_STREQ(c.text, text);
    }
}

TEST(PercentLabel, StaysInsideASmallBuffer)
{
    char text[8];
    memset(text, 'x', sizeof text);
    FormatPercentLabel(text, 3, 100);
    EXPECT_STREQ("10", text);
    EXPECT_EQ('x', text[3]);
    FormatPercentLabel(text, 0, 40);  // nothing to write into
    EXPECT_STREQ("10", text);
}

}  // namespace
