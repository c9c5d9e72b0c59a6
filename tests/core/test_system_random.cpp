// The random source the fresh folders' names come from: every byte of the buffer is drawn, and
// no two draws are alike. (Where the source is loaded from shows on the forwarding machine, end
// to end: a planted cryptbase.dll is never loaded.)
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <vector>

#include "core/system_random.h"
#include "machine_policy.h"

MACHINE_POLICY("SystemRandom", "prefix:shared");

namespace {

// Whether some 16-byte block of the buffer still holds the fill byte throughout: a chance of
// 2^-128 for a block that was drawn.
bool SomeBlockUndrawn(const std::vector<BYTE>& bytes, BYTE fill)
{
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        size_t same = 0;
        while (same < 16 && bytes[at + same] == fill) ++same;
        if (same == 16) return true;
    }
    return false;
}

}  // namespace

// Buffers of a name's size and of many blocks, filled beforehand with 0x00 and with 0xFF: each
// block is drawn, and each draw differs from the one before.
TEST(SystemRandom, DrawsEveryByteAndNeverRepeats)
{
    const size_t sizes[] = {16, 4096};
    const BYTE fills[] = {0x00, 0xFF};
    for (size_t size : sizes) {
        std::vector<BYTE> previous;
        for (BYTE fill : fills) {
            std::vector<BYTE> bytes(size, fill);
            ASSERT_TRUE(SystemRandomBytes(bytes.data(), bytes.size())) << size << " bytes";
            EXPECT_FALSE(SomeBlockUndrawn(bytes, fill)) << size << " bytes filled with " << int(fill);
            if (!previous.empty()) {
                EXPECT_NE(previous, bytes) << size << " bytes drawn twice alike";
            }
            previous = bytes;
        }
    }
}
