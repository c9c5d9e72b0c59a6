// The install log read back: the one reader of its records for the suites, the machine builder
// and the benchmark (which gets its figures from the machine builder).
//   kLogRecordHeadSize            "YYYY-MM-DD HH:MM:SS.mmm######" and the CR LF text mode wrote
//   IsLogRecordHead(bytes, at)    a record head starts at that offset
//   LogRecord                     one record: its stamp, that time of day in ms, its text
//   ParseLogRecords(bytes, &r)    every record in order; false when bytes come before the first
//                                 head (r then holds the records after them)
//   LogRecordTexts(path)          the texts alone, as the program wrote them ("\n" line ends);
//                                 none for a missing log, and "<not a record: ...>" first for
//                                 bytes before the first head
//   LastRecordStartingWith(r, p)  the last record whose text begins with p, or null
//   MsOfDay(time)                 a local time as milliseconds of its day, as msOfDay counts
#pragma once
#include <windows.h>

#include <stddef.h>
#include <string>
#include <vector>

constexpr size_t kLogRecordHeadSize = sizeof "YYYY-MM-DD HH:MM:SS.mmm######\r\n" - 1;

bool IsLogRecordHead(const std::string& bytes, size_t at);

struct LogRecord {
    std::string stamp;  // "YYYY-MM-DD HH:MM:SS.mmm"
    double msOfDay = 0;
    std::string text;   // CR LF turned back into "\n"
};

bool ParseLogRecords(const std::string& bytes, std::vector<LogRecord>* records);
std::vector<std::string> LogRecordTexts(const std::string& path);
const LogRecord* LastRecordStartingWith(const std::vector<LogRecord>& records, const char* prefix);
double MsOfDay(const SYSTEMTIME& time);
