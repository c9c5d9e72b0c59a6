/*
 * Cuts a log file into the texts between record heads, testing every byte offset for the next head
 * because a text may span several lines.
 */
#include "log_records.h"

#include <ctype.h>

#include "test_support.h"

namespace {

// A record starts with "YYYY-MM-DD HH:MM:SS.mmm######" and the log's CR LF.
const char kHead[] = "DDDD-DD-DD DD:DD:DD.DDD######\r\n";
const size_t kHeadSize = sizeof kHead - 1;

bool HeadAt(const std::string& bytes, size_t at)
{
    // Also keeps the reads below in range; a head cut short by the file's end counts as text.
    if (bytes.size() < at + kHeadSize) return false;
    for (size_t i = 0; i < kHeadSize; ++i) {
        char expected = kHead[i], actual = bytes[at + i];
        if (expected == 'D' ? !isdigit((unsigned char)actual) : expected != actual) return false;
    }
    return true;
}

std::string WithoutCarriageReturns(const std::string& text)
{
    std::string result;
    // A lone CR stays: "a\r\r\nb" becomes "a\r\nb".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result += text[i];
    return result;
}

}  // namespace

std::vector<std::string> LogRecords(const std::string& path)
{
    std::vector<std::string> records;
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return records;
    size_t at = 0;
    while (at < bytes.size()) {
        if (!HeadAt(bytes, at)) {
            // Reached only at offset 0, since later rounds start on a head.
            records.push_back("<not a record: " + bytes.substr(at) + ">");
            break;
        }
        // Two adjacent heads give an empty record.
        size_t text = at + kHeadSize, next = text;
        while (next < bytes.size() && !HeadAt(bytes, next)) ++next;
        records.push_back(WithoutCarriageReturns(bytes.substr(text, next - text)));
        at = next;
    }
    return records;
}
