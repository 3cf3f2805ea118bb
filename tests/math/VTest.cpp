/*
 * Checks the inverse trigonometry of V against the sine table, in angles where 0x2000 is a quarter
 * turn. atan2 and asinRatio lead to a sine that asin looks up, so results have the table's
 * resolution: a sine of one half gives 2730, not 2730.67.
 */
#include "math/V.h"
#include "MathTest.h"
#include "math/SineTable.h"

namespace {

class VTest : public MathTest {
protected:
    V v;
};

TEST_F(VTest, AsinSearchesTheTable) {
    const struct {
        fixed s;
        angle expected;
    } cases[] = {
        {0, 0},
        {0x8000, 0x2000},
        {-0x8000, -0x2000},
        {40000, 0x2000},
        {-40000, -0x2000},
        {INT32_MIN, -0x2000},
        {INT32_MAX, 0x2000},
        {23170, 0x1000},
        {-23170, -0x1000},
        {16384, 2730},
        {32767, 8160}, // the flat top of the table
        {6, 1},
        {7, 2}, // the search may end one entry past the closest
    };
    for (const auto& c : cases) EXPECT_EQ(v.asin(c.s), c.expected) << c.s;
    EXPECT_EQ(sineTable.count(), 1); // the search gives its hold on the table back
}

TEST_F(VTest, AsinInvertsTheTableSine) {
    for (angle a = -0x2000; a <= 0x2000; ++a) {
        angle back = v.asin(fsin(a));
        // Sines are compared, not angles, because several angles can share one entry: 8152 has the
        // sine 32767, for which asin returns 8160.
        ASSERT_EQ(fsin(back), fsin(a)) << a;
    }
}

TEST_F(VTest, Atan2FindsTheQuadrant) {
    const struct {
        fixed s, c;
        angle expected;
    } cases[] = {
        {0x8000, 0, 0x2000},
        {0, 0x8000, 0},
        {0, -0x8000, 0x4000},
        {-0x8000, 0, -0x2000},
        {0x8000, 0x8000, 0x1000},
        {0x8000, -0x8000, 0x3000},
        {-0x8000, -0x8000, -0x3000},
        {-0x8000, 0x8000, -0x1000},
        {0, 0, 0},
        {3 << 20, 0, 0x2000},
        {0, -0x100, 0x4000},
    };
    // The inputs need not have unit length: 3 << 20 is 96.0 and still gives a quarter turn. Two
    // zeros give 0.
    for (const auto& c : cases) EXPECT_EQ(v.atan2(c.s, c.c), c.expected) << c.s << ", " << c.c;
}

TEST_F(VTest, AngleOfAndAsinRatio) {
    // A zero length gives the angle 0 for these inputs instead of a division by zero.
    for (fixed s : {0, 0x8000, -0x8000, 12345})
        for (fixed c : {0, 0x8000, -0x8000}) EXPECT_EQ(v.angleOf(s, c, 0), 0);
    EXPECT_EQ(v.angleOf(0x4000, 1, 0x8000), 2730);
    // A negative c mirrors the angle about the quarter turn: 0x4000 - 2730 for a positive s,
    // -0x4000 + 2730 for a negative one.
    EXPECT_EQ(v.angleOf(0x4000, -1, 0x8000), 0x4000 - 2730);
    EXPECT_EQ(v.angleOf(-0x4000, -1, 0x8000), -0x4000 + 2730);
    EXPECT_EQ(v.asinRatio(0x4000, 0x8000), 2730);
    EXPECT_EQ(v.asinRatio(-0x8000, 0x10000), -2730);
    EXPECT_EQ(v.asinRatio(0x8000, 0x8000), 0x2000);
    EXPECT_EQ(v.asinRatio(5, 0), 0);
}

TEST_F(VTest, InverseAndShift) {
    EXPECT_EQ(v.inverse(0x10000), 0x4000);
    EXPECT_EQ(v.inverse(-0x8000), -0x8000);
    EXPECT_EQ(v.ushr(-1, 28), 15);
    EXPECT_EQ(v.ushr(0x12345678, 32), 0);
    EXPECT_EQ(v.ushr(-1, 255), 0);
}

// atan2 and asinRatio go through the object's own angleOf and asin.
TEST_F(VTest, InverseTrigonometryDispatchesThroughTheObject) {
    // Doubling makes the override visible: atan2(1.0, 1.0) is 0x1000 with V's own asin and 0x2000
    // with this one. The qualified call V::asin keeps the override from calling itself.
    struct Doubling : V {
        angle asin(fixed s) override { return 2 * V::asin(s); }
    } doubling;
    EXPECT_EQ(doubling.atan2(0x8000, 0x8000), 0x2000);
    EXPECT_EQ(doubling.asinRatio(0x4000, 0x8000), 2 * 2730);
}

} // namespace
