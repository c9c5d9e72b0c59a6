// The notice after a run, as the reader saw it.
//   kNoticeSeenAndAcknowledged     what the notice reader reports once it has seen the run's
//                                  command and acknowledged it (the acknowledgement is its own)
//   ReaderReportOnceEnded(reader)  its report, once it has ended (a failure, with how it went,
//                                  when it does not end within the bound)
#pragma once
#include <string>

#include "child_process.h"

extern const char kNoticeSeenAndAcknowledged[];

std::string ReaderReportOnceEnded(ChildProcess& reader);
