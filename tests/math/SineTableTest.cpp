/*
 * Checks the quarter-wave sine table and the fsin and fcos that follow it, with 0x8000 angle units
 * to a full turn. The alias names the suite while keeping the MathTest fixture, whose start-up
 * fills the table before the tests read it.
 */
#include "math/SineTable.h"
#include "MathTest.h"

namespace {

using SineTable = MathTest;

TEST_F(SineTable, HoldsTheTruncatedQuarterWave) {
    ASSERT_EQ(sineTable.length, kSineTableLength);
    const struct {
        int32_t index;
        int16_t value;
    } samples[] = {{0, 0}, {1, 6}, {2, 12}, {4096, 23170}, {8191, 32767}, {8192, 32767}};
    for (const auto& s : samples) EXPECT_EQ(sineTable[s.index], s.value) << s.index;
    // The top is flat over exactly 41 entries.
    EXPECT_LT(sineTable[8151], 32767);
    // Entries are 32768 x sine, cut down and capped at 32767. The product stays at 32767 or more
    // up to 40 steps from the top, so 8152 is the first flat entry.
    for (int32_t i = 8152; i <= 8192; ++i) EXPECT_EQ(sineTable[i], 32767) << i;
    for (int32_t i = 1; i < kSineTableLength; ++i) ASSERT_GE(sineTable[i], sineTable[i - 1]) << i;
}

TEST_F(SineTable, IsBuiltOnlyOnce) {
    int16_t* data = sineTable.data;
    // The fixture has already started the runtime, so this repeat call must neither replace the
    // array nor add a hold on it.
    initRuntime();
    EXPECT_EQ(sineTable.data, data);
    EXPECT_EQ(sineTable.count(), 1);
}

TEST_F(SineTable, SineAndCosineFollowTheQuadrants) {
    const struct {
        angle a;
        fixed sine;
    } cases[] = {{0, 0},           {0x1000, 23170},   {0x2000, 32767}, {0x3000, 23170}, {0x4000, 0},
                 {0x6000, -32767}, {-0x2000, -32767}, {1, 6},          {0x3FFF, 6},     {0x4001, -6}};
    for (const auto& c : cases) EXPECT_EQ(fsin(c.a), c.sine) << c.a;
    EXPECT_EQ(fcos(0), 32767);
    EXPECT_EQ(fcos(0x2000), 0);
    EXPECT_EQ(fcos(0x4000), -32767);
    for (angle a = -0x9000; a < 0x9000; a += 37) {
        EXPECT_EQ(fsin(a + 0x8000), fsin(a)) << a;
        EXPECT_EQ(fsin(-a), -fsin(a)) << a;
        EXPECT_EQ(fcos(a), fsin(a + 0x2000)) << a;
    }
    // Both angles have 0x6000 in their low 15 bits.
    EXPECT_EQ(fsin(0x7FFFE000), fsin(-0x2000)); // only the low 15 bits count
}

} // namespace
