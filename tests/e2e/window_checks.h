// The uninstaller's window and its native helper, as the window watch saw them.
//   FinishWatch(watch)                    the watch's events; a failure when it did not end by
//                                         itself or left no report
//   ExpectBarRanThrough(events)           shown, never backwards, full at the end, then gone
//   ExpectBarStoodAtRemovingStepDuringRemovals(events, records)
//                                         no label past the removing step before the last
//                                         removal record, and that step itself shown by then
//   BarReach(shotPath)                    how far along the bar's row its colour reaches (0..1)
//                                         in a shot of the window, or -1
//   ExpectNativeHelperSeen(events, expected)   the helper's fresh folder, its image and its
//                                         process seen, and nothing of them left; or none of it
#pragma once
#include <string>
#include <vector>

#include "install_log.h"
#include "watch_client.h"

std::vector<WatchEvent> FinishWatch(WindowWatch& watch);
void ExpectBarRanThrough(const std::vector<WatchEvent>& events);
void ExpectBarStoodAtRemovingStepDuringRemovals(const std::vector<WatchEvent>& events,
                                                const std::vector<LogRecord>& records);
double BarReach(const std::string& shotPath);
void ExpectNativeHelperSeen(const std::vector<WatchEvent>& events, bool expected);
