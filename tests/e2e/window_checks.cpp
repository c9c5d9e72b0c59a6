#include "window_checks.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "driver/native_helper.h"
#include "driver/device_removal.h"
#include "driver/driver_packages.h"
#include "machine_places.h"
#include "published_texts.h"
#include "ui/progress_animation.h"
#include "ui/progress_window.h"
#include "test_support.h"
#include "window_shot.h"

void StartWatch(WindowWatch& watch, const std::vector<std::string>& arguments)
{
    std::string problem;
    ASSERT_TRUE(watch.Start(arguments, &problem)) << problem;
}

std::vector<WatchEvent> FinishWatch(WindowWatch& watch)
{
    std::string problem;
    // The events are returned even when a problem is reported, so the caller's later checks and
    // its trace still have them to work with.
    std::vector<WatchEvent> events = watch.Finish(&problem);
    EXPECT_EQ("", problem);
    return events;
}

void ExpectBarRanThrough(const std::vector<WatchEvent>& events)
{
    const WatchEvent* visible = FindEvent(events, "visible");
    const WatchEvent* gone = FindEvent(events, "gone");
    ASSERT_TRUE(visible) << "the window was never shown";
    ASSERT_TRUE(gone) << "the window never went";
    std::vector<int> percents = LabelPercents(events);
    ASSERT_FALSE(percents.empty());
    // Equal neighbours count as sorted: 0, 40, 40, 100 passes, while 0, 40, 30 fails.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "the bar went backwards";
    EXPECT_EQ(kProgressBarFull, percents.back());
    // The last label is compared as text too, built with the window's own formatter; the watch
    // reports a label inside double quotes, so they are added here.
    char fullLabel[16];
    FormatPercentLabel(fullLabel, sizeof fullLabel, kProgressBarFull);
    const WatchEvent* last = LastEvent(events, "label");
    EXPECT_EQ("\"" + std::string(fullLabel) + "\"", last->rest);
    EXPECT_LE(last->ms, gone->ms);
}

// The two device records are fixed texts and must match whole. The two package records are printf
// formats, so only the part before the first % is compared; a text shorter than that part does not
// match.
static bool IsRemovalRecord(const std::string& text)
{
    auto startsLike = [&](const char* format) {
        return text.compare(0, strcspn(format, "%"), format, strcspn(format, "%")) == 0;
    };
    return text == kDeviceRemovedRecord || text == kDeviceNotRemovedRecord ||
           startsLike(kPackageRemovedRecord) || startsLike(kPackageNotRemovedRecord);
}

// While the watch holds the helper still, the helper cannot end, so the worker cannot report
// the removals done: whatever label the watch reads then is one shown while the removals were
// not over, without any clock to compare. A look that counts fewer records in the log than the
// index of the last removal record was taken before that record was written.
void ExpectBarStoodAtRemovingStepDuringRemovals(const std::vector<WatchEvent>& events,
                                                const std::vector<LogRecord>& records)
{
    int lastRemoval = -1;
    // Keeps the index of the last match, or -1 when the log holds no removal record at all.
    for (size_t i = 0; i < records.size(); ++i)
        if (IsRemovalRecord(records[i].text)) lastRemoval = (int)i;
    ASSERT_GE(lastRemoval, 0) << "no removal records";
    std::vector<HelperLook> looks = HelperLooks(events);
    ASSERT_FALSE(looks.empty()) << "the watch never looked while it held the helper";
    bool sawRemovingStep = false;
    for (const HelperLook& look : looks) {
        EXPECT_LE(look.percent, kProgressRemoving) << "the bar passed " << kProgressRemoving
                                                   << " % while the helper was still removing ("
                                                   << look.records << " records written)";
        ASSERT_GE(look.records, 0) << "the watch could not read the install log";
        // Looks carry a count and lastRemoval is an index: with the last removal record at index
        // 5, a log of 5 records holds indexes 0 to 4, so a count equal to the index still predates
        // that record.
        if (look.percent == kProgressRemoving && look.records <= lastRemoval) sawRemovingStep = true;
    }
    EXPECT_TRUE(sawRemovingStep) << "the bar was never seen at " << kProgressRemoving
                                 << " % before the last removal record (record " << lastRemoval << ")";
}

// The classic bar is drawn in blocks with gaps, so the reach is measured, not the cover.
double BarReach(const std::string& shotPath)
{
    WindowShot shot;
    if (!ReadWindowShot(shotPath, &shot) || shot.width != kProgressWindowBox.width ||
        shot.height != kProgressWindowBox.height)
        return -1;
    const ControlBox& box = kProgressBarBox;
    const int y = box.top + box.height / 2;                           // the bar's middle row
    const int first = box.left + 3, last = box.left + box.width - 3;  // inside its border
    uint32_t bar = shot.At(first, y);
    if (bar == 0xFFFFFF) return 0;
    int reach = first;
    for (int x = first; x <= last; ++x)
        if (shot.At(x, y) == bar) reach = x;
    return double(reach - first + 1) / (last - first + 1);
}

void ExpectNativeHelperSeen(const std::vector<WatchEvent>& events, HelperProcessSighting sighting)
{
    std::vector<std::string> folders, files;
    bool process = false;
    for (const WatchEvent& event : events) {
        if (event.kind == "helper-folder") folders.push_back(event.rest);
        if (event.kind == "helper-file") files.push_back(event.rest);
        if (event.kind == "helper-process") process = true;
    }
    std::vector<std::string> left = WindowsTempEntries(kNativeHelperFolderPrefix);
    EXPECT_TRUE(left.empty()) << "left in the Windows Temp folder: " << left[0];
    ASSERT_EQ(1u, folders.size()) << "the helper's folder was not seen once";
    // The helper's image, and the outcome it leaves there as it ends (core/run_outcome.h).
    std::vector<std::string> expected = {folders[0] + "\\" + kNativeHelperFileName};
    if (files.size() == 2) expected.push_back(folders[0] + "\\" + published::kOutcomeFileName);
    EXPECT_EQ(expected, files);
    if (sighting == kHelperProcessMustBeSeen) {
        EXPECT_TRUE(process) << "the helper's process was never seen";
    }
}

void ExpectNoNativeHelperRan(const std::vector<WatchEvent>& events)
{
    EXPECT_EQ(nullptr, FindEvent(events, "helper-process")) << "a helper process ran";
}

std::string WatchTrace(const std::vector<WatchEvent>& events)
{
    std::string text = "window watch:\n";
    for (const WatchEvent& event : events)
        text += std::to_string(event.ms) + " " + event.kind + " " + event.rest + "\n";
    return text;
}
