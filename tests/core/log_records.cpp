/*
 * Finds the offset of every record head in the log's bytes, then takes what lies between one head
 * and the next as a message. Bytes outside any record come back marked "<junk>".
 */
#include "log_records.h"

#include "test_support.h"

// A record starts with "DDDD-DD-DD DD:DD:DD.DDD######\r\n".
static bool IsRecordHead(const std::string& bytes, size_t at)
{
    static const char kPattern[] = "DDDD-DD-DD DD:DD:DD.DDD######\r\n";
    // sizeof counts the closing NUL, so 1 comes off: 31 bytes must remain.
    if (bytes.size() < at + sizeof kPattern - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kPattern; ++i) {
        char expected = kPattern[i], actual = bytes[at + i];
        if (expected == 'D' ? !(actual >= '0' && actual <= '9') : expected != actual) return false;
    }
    return true;
}

bool ReadLogMessages(const std::string& path, std::vector<std::string>* messages)
{
    messages->clear();
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return false;
    // 23 for the stamp, 6 for the marker, 2 for CR LF; must match kPattern's length.
    const size_t headLength = 31;
    std::vector<size_t> heads;
    // Every offset is tried, since a message without a line break leaves the next head in
    // mid-line.
    for (size_t at = 0; at < bytes.size(); ++at)
        if (IsRecordHead(bytes, at)) heads.push_back(at);
    for (size_t i = 0; i < heads.size(); ++i) {
        size_t begin = heads[i] + headLength;
        size_t end = i + 1 < heads.size() ? heads[i + 1] : bytes.size();
        std::string text = bytes.substr(begin, end - begin);
        std::string message;
        // Only a CR right before LF is dropped: "a\r\r\nb" gives "a\r\nb".
        for (size_t c = 0; c < text.size(); ++c)
            if (!(text[c] == '\r' && c + 1 < text.size() && text[c + 1] == '\n')) message += text[c];
        messages->push_back(message);
    }
    // Bytes before the first record would mean the log was not made only of records.
    if (!heads.empty() && heads[0] != 0) messages->insert(messages->begin(), "<junk>" + bytes.substr(0, heads[0]));
    if (heads.empty() && !bytes.empty()) messages->push_back("<junk>" + bytes);
    return true;
}
