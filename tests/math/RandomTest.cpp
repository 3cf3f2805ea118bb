/*
 * Checks the pseudo-random generator under a virtual clock, whose tick supplies the seed.
 * sequenceFromTick sets the clock before it resets the generator, so its draws follow from that
 * tick and not from earlier tests. The tests then compare such sequences or check the bounds of
 * the values.
 */
#include <algorithm>
#include <vector>

#include "MathTest.h"
#include "math/Random.h"
#include "runtime/Clock.h"

namespace {

// Each test starts a fresh generator on the virtual clock and puts the real clock back.
class RandomTest : public MathTest {
protected:
    void TearDown() override {
        resetRandom();
        useRealClock();
    }

    static std::vector<int32_t> sequenceFromTick(uint32_t tick, int n) {
        useVirtualClock(tick);
        resetRandom();
        std::vector<int32_t> values;
        for (int i = 0; i < n; ++i) values.push_back(rand15());
        return values;
    }
};

TEST_F(RandomTest, SameStartTickGivesTheSameSequence) {
    std::vector<int32_t> first = sequenceFromTick(123456, 500);
    std::vector<int32_t> second = sequenceFromTick(123456, 500);
    EXPECT_EQ(first, second);
    // Only the low 16 bits of the tick seed the generator.
    EXPECT_EQ(sequenceFromTick(123456 + 0x10000, 500), first);
    // 123456 is 0x1E240: adding 0x10000 kept the low half 0xE240, while 123457 changes it to
    // 0xE241.
    EXPECT_NE(sequenceFromTick(123457, 500), first);
}

TEST_F(RandomTest, TheStateIsSeededOnceNotOnEveryCall) {
    useVirtualClock(1000);
    resetRandom();
    int32_t a = rand15();
    advanceVirtualClock(5000); // a later tick does not reseed a running generator
    int32_t b = rand15();
    std::vector<int32_t> fresh = sequenceFromTick(1000, 2);
    // The fresh pair is drawn with the clock standing still, so a reseed at the later tick would
    // show up as a different b.
    EXPECT_EQ(fresh, (std::vector<int32_t>{a, b}));
}

TEST_F(RandomTest, ValuesStayInTheirRanges) {
    useVirtualClock(42);
    resetRandom();
    int32_t lowest = 32767, highest = 0;
    for (int i = 0; i < 20000; ++i) {
        int32_t r = rand15();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // In 20000 draws an even generator all but surely reaches the lowest and highest hundred
    // values, and the fixed tick makes the outcome repeatable.
    EXPECT_LT(lowest, 100);
    EXPECT_GT(highest, 32667);

    const struct {
        int32_t lo, hi;
    } ranges[] = {{0, 0}, {-5, 5}, {10, 11}, {0, 32767}, {-100000, 100000}, {INT32_MIN, INT32_MAX}, {7, 7}};
    for (const auto& range : ranges) {
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 5000; ++i) {
            int32_t r = randRange(range.lo, range.hi);
            ASSERT_GE(r, range.lo);
            ASSERT_LE(r, range.hi);
            sawLo |= r == range.lo;
            sawHi |= r == range.hi;
        }
        // Both ends can be expected within 5000 draws only for small spans. The subtraction is
        // widened because INT32_MAX - INT32_MIN does not fit 32 bits.
        if (static_cast<int64_t>(range.hi) - range.lo < 20) {
            EXPECT_TRUE(sawLo && sawHi) << range.lo << ".." << range.hi;
        }
    }
}

} // namespace
