// The uninstaller's window and its native helper, as the window watch saw them.
//   StartWatch(watch, arguments)          starts it; a fatal failure, saying why, when it did not
//   FinishWatch(watch)                    the watch's events; a failure when it did not end by
//                                         itself or left no report
//   ExpectBarRanThrough(events)           shown, never backwards, full at the end, then gone
//   ExpectBarStoodAtRemovingStepDuringRemovals(events, records)
//                                         every look the watch took with the native helper held
//                                         still shows no label past the removing step, and one
//                                         shows that step itself before the last removal record
//                                         was written
//   BarReach(shotPath)                    how far along the bar's row its colour reaches (0..1)
//                                         in a shot of the window, or -1
//   ExpectNativeHelperSeen(events, sighting)  the helper's fresh folder and its image seen, its
//                                         process too when it lives to be seen, and nothing of
//                                         them left
//   ExpectNoNativeHelperRan(events)       no helper process was seen
//   WatchTrace(events)                    the events as one text, for a failure's trace
#pragma once
#include <string>
#include <vector>

#include "install_log.h"
#include "watch_client.h"

void StartWatch(WindowWatch& watch, const std::vector<std::string>& arguments);
std::vector<WatchEvent> FinishWatch(WindowWatch& watch);
void ExpectBarRanThrough(const std::vector<WatchEvent>& events);
void ExpectBarStoodAtRemovingStepDuringRemovals(const std::vector<WatchEvent>& events,
                                                const std::vector<LogRecord>& records);
double BarReach(const std::string& shotPath);
// The watch looks every few milliseconds. A helper that ends at once (in its loader, or on its
// first line) lives about as long as one look under load, so whether the look catches its
// process is a race; the run's record of its exit code, which only that process can give, shows
// it ran. A helper that does its work, or waits, is there for many looks.
enum HelperProcessSighting { kHelperProcessMustBeSeen, kHelperProcessMayEndUnseen };
void ExpectNativeHelperSeen(const std::vector<WatchEvent>& events, HelperProcessSighting sighting);
void ExpectNoNativeHelperRan(const std::vector<WatchEvent>& events);
std::string WatchTrace(const std::vector<WatchEvent>& events);
