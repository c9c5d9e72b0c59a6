/*
 * Splits a log into records by scanning for the fixed shape of a record head, since records carry
 * no length. Each record's text runs from its head to the next one, or to the end of the bytes.
 * LogRecordTexts puts file reading on top of that parser.
 */
#include "install_log.h"

#include <stdio.h>
#include <string.h>

#include "test_support.h"

bool IsLogRecordHead(const std::string& bytes, size_t at)
{
    static const char kShape[] = "DDDD-DD-DD DD:DD:DD.DDD######\r\n";
    // A head is 31 bytes: 23 of stamp, six # and CR LF. A head cut short at the end of the file is
    // no head.
    if (at + kLogRecordHeadSize > bytes.size()) return false;
    for (size_t i = 0; i < kLogRecordHeadSize; ++i) {
        char want = kShape[i], got = bytes[at + i];
        if (want == 'D' ? !(got >= '0' && got <= '9') : want != got) return false;
    }
    return true;
}

static size_t NextHead(const std::string& bytes, size_t from)
{
    while (from < bytes.size() && !IsLogRecordHead(bytes, from)) ++from;
    return from;
}

bool ParseLogRecords(const std::string& bytes, std::vector<LogRecord>* records)
{
    records->clear();
    size_t at = NextHead(bytes, 0);
    bool onlyRecords = at == 0 || bytes.empty();
    while (at < bytes.size()) {
        // Text that itself has the shape of a head would start a new record here.
        size_t next = NextHead(bytes, at + kLogRecordHeadSize);
        LogRecord record;
        record.stamp = bytes.substr(at, 23);
        int hour = 0, minute = 0, second = 0, ms = 0;
        sscanf(record.stamp.c_str() + 11, "%d:%d:%d.%d", &hour, &minute, &second, &ms);
        // Offset 11 skipped the date; 01:02:03.004 gives 3723 seconds, so 3723004.
        record.msOfDay = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms;
        for (size_t i = at + kLogRecordHeadSize; i < next; ++i) {
            // Only a CR directly before LF is dropped; a lone CR stays in the text.
            if (bytes[i] == '\r' && i + 1 < next && bytes[i + 1] == '\n') continue;
            record.text += bytes[i];
        }
        records->push_back(record);
        at = next;
    }
    return onlyRecords;
}

std::vector<std::string> LogRecordTexts(const std::string& path)
{
    std::vector<std::string> texts;
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return texts;
    std::vector<LogRecord> records;
    if (!ParseLogRecords(bytes, &records))
        texts.push_back("<not a record: " + bytes.substr(0, NextHead(bytes, 0)) + ">");
    for (const LogRecord& record : records) texts.push_back(record.text);
    return texts;
}

const LogRecord* LastRecordStartingWith(const std::vector<LogRecord>& records, const char* prefix)
{
    // The pointer returned goes into the caller's vector, so it lasts only while that vector is
    // unchanged.
    for (size_t i = records.size(); i-- > 0;)
        if (records[i].text.compare(0, strlen(prefix), prefix) == 0) return &records[i];
    return nullptr;
}

double MsOfDay(const SYSTEMTIME& time)
{
    return ((time.wHour * 60.0 + time.wMinute) * 60.0 + time.wSecond) * 1000.0 + time.wMilliseconds;
}
