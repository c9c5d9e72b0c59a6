// The adapter match list and the walk over a node's hardware-ID list, fed directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/hardware_ids.h"
#include "machine_policy.h"

namespace {

struct IdCase {
    const char* id;
    bool matches;
};

const IdCase kIdCases[] = {
    // The eight identifiers of the two adapters.
    {"USB\\VID_3A5C&PID_8A61&REV_0200", true},
    {"USB\\VID_3A5C&PID_8A61&REV_0300", true},
    {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_00", true},
    {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_02", true},
    {"USB\\VID_3A5C&PID_8A63&REV_0200", true},
    {"USB\\VID_3A5C&PID_8A63&REV_0300", true},
    {"USB\\VID_3A5C&PID_8A63&REV_0300&MI_00", true},
    {"USB\\VID_3A5C&PID_8A63&REV_0300&MI_02", true},
    // What Windows also lists for the same devices, and near misses.
    {"USB\\VID_3a5c&PID_8a61&REV_0300", false},
    {"usb\\vid_3a5c&pid_8a61&rev_0300", false},
    {"USB\\VID_3A5C&PID_8A61", false},
    {"USB\\VID_3A5C&PID_8A61&MI_00", false},
    {"USB\\VID_3A5C&PID_8A61&REV_0100", false},
    {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_01", false},
    {"USB\\VID_3A5C&PID_8A63&REV_0200&MI_00", false},
    {"USB\\VID_3A5C&PID_8A61&REV_0300 ", false},
    {"USB\\VID_3A5C&PID_8A61&REV_0300&MI_00&X", false},
    {"USB\\VID_3A5C&PID_8A61&REV_02000", false},
    {"USB\\VID_3A5C&PID_8A62&REV_0300", false},
    {"USB\\VID_8A61&PID_3A5C&REV_0300", false},
    {"XUSB\\VID_3A5C&PID_8A61&REV_0300", false},
    {"USB\\VID_3A5C&PID_8A61&REV_030", false},
    {"", false},
};

}  // namespace

MACHINE_POLICY("HardwareIds", "prefix:shared");

TEST(HardwareIds, MatchesExactlyTheEightAdapterIdentifiers)
{
    for (const IdCase& c : kIdCases) EXPECT_EQ(c.matches, IsAdapterHardwareId(c.id)) << '"' << c.id << '"';
}

namespace {

// A buffer whose last byte is the last readable one: the page after it is inaccessible, so a
// walk that reads one byte past the size it was given faults.
class GuardedBuffer {
public:
    explicit GuardedBuffer(const std::string& bytes)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = (BYTE*)VirtualAlloc(NULL, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
        data_ = base_ + page_ - bytes.size();
        memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
    const BYTE* data() const { return data_; }

private:
    BYTE* base_;
    BYTE* data_;
    DWORD page_;
};

std::vector<std::string> Walk(const std::string& bytes, DWORD size, DWORD idSize = 64)
{
    GuardedBuffer buffer(bytes.substr(0, size));
    std::vector<std::string> ids;
    DWORD position = 0;
    std::vector<char> id(idSize + 1, '#');
    while (NextHardwareId(buffer.data(), size, &position, id.data(), idSize)) {
        EXPECT_LE(position, size);
        EXPECT_EQ('#', id[idSize]) << "wrote past the id buffer";
        ids.push_back(id.data());
        if (ids.size() > 16) break;
    }
    return ids;
}

const std::string kZ = std::string(1, '\0');

struct WalkCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
};

}  // namespace

TEST(HardwareIds, WalkStaysInsideTheReturnedSize)
{
    const std::string a = "USB\\VID_3A5C&PID_8A61&REV_0300", b = "USB\\VID_3A5C&PID_8A61";
    const WalkCase cases[] = {
        {"well formed", a + kZ + b + kZ + kZ, {a, b}},
        {"one string", a + kZ + kZ, {a}},
        {"only the final empty string", kZ, {}},
        {"no bytes", "", {}},
        {"last string without its NUL", a + kZ + b, {a, b}},
        {"list end missing, last string terminated", a + kZ + b + kZ, {a, b}},
        {"no NUL anywhere", a, {a}},
        {"odd size cutting the last string", a + kZ + b.substr(0, 7), {a, b.substr(0, 7)}},
        {"single byte", "U", {"U"}},
        {"empty string ends the list early", a + kZ + kZ + b + kZ + kZ, {a}},
        {"empty first string", kZ + a + kZ + kZ, {}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Walk(c.bytes, (DWORD)c.bytes.size()));
    }
}

TEST(HardwareIds, WalkIgnoresBytesBeyondTheSize)
{
    // The system's size ends the list even where the buffer goes on.
    const std::string bytes = std::string("ABC") + kZ + "USB\\VID_3A5C&PID_8A61&REV_0300" + kZ + kZ;
    EXPECT_EQ((std::vector<std::string>{"ABC"}), Walk(bytes, 4));
    EXPECT_EQ((std::vector<std::string>{"ABC", "USB"}), Walk(bytes, 7));
}

TEST(HardwareIds, IdentifierTooLongForItsBufferComesBackEmpty)
{
    // Cut to a shorter buffer this identifier would read as a true adapter identifier.
    const std::string id = "USB\\VID_3A5C&PID_8A61&REV_0300&MI_00";
    const std::string bytes = id + "_AND_MORE" + kZ + "NEXT" + kZ + kZ;
    std::vector<std::string> ids = Walk(bytes, (DWORD)bytes.size(), (DWORD)id.size() + 1);
    EXPECT_EQ((std::vector<std::string>{"", "NEXT"}), ids);
    for (const std::string& walked : ids) EXPECT_FALSE(IsAdapterHardwareId(walked.c_str()));
    // An identifier that just fits, with its NUL, is returned whole.
    const std::string fits = id + kZ + kZ;
    EXPECT_EQ((std::vector<std::string>{id}), Walk(fits, (DWORD)fits.size(), (DWORD)id.size() + 1));
}

TEST(HardwareIds, WalkRefusesUnusableArguments)
{
    BYTE list[] = {'A', 0, 0};
    char id[8];
    DWORD position = 0;
    EXPECT_FALSE(NextHardwareId(NULL, 3, &position, id, sizeof id));
    EXPECT_FALSE(NextHardwareId(list, 3, &position, id, 0));
    position = 3;
    EXPECT_FALSE(NextHardwareId(list, 3, &position, id, sizeof id));
    position = 100;
    EXPECT_FALSE(NextHardwareId(list, 3, &position, id, sizeof id));
}
