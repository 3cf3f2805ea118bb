#include <gtest/gtest.h>

#include <vector>

#include "media/CompactNumber.h"

namespace {

struct Case {
    std::vector<int> bytes;
    int32_t value;
    bool complete;
    size_t used; // bytes taken
};

// Whole numbers of one to five bytes, and data that ends before the last byte:
// nothing at all gives -1, a number cut short the groups that came.
TEST(CompactNumber, WholeAndCutShort) {
    const Case cases[] = {
        {{0x00}, 0, true, 1},
        {{0x7F}, 127, true, 1},
        {{0x81, 0x00}, 128, true, 2},
        {{0x81, 0x80, 0x05}, (1 << 14) + 5, true, 3},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, -1, true, 5}, // all 32 bits set
        {{0x05, 0x80}, 5, true, 1},
        {{}, -1, false, 0},
        {{0x85}, 5, false, 1},
        {{0x81, 0x82}, (1 << 7) + 2, false, 2},
    };
    for (const Case& c : cases) {
        size_t at = 0;
        auto next = [&] { return at < c.bytes.size() ? c.bytes[at++] : -1; };
        bool complete = !c.complete;
        EXPECT_EQ(readCompactNumber(next, complete), c.value) << c.bytes.size();
        EXPECT_EQ(complete, c.complete) << c.bytes.size();
        EXPECT_EQ(at, c.used) << c.bytes.size();
    }
}

} // namespace
