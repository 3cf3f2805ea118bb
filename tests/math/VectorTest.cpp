/*
 * Checks the fixed-point vector: lengths, products, normals and in-place arithmetic, where 0x8000
 * is 1.0. Most expected values are worked out by hand to the last bit, because the operations
 * round at different points and wide products need 64 bits. Several methods write to their
 * receiver while also taking it as an argument, so the tests repeat such calls with both being the
 * same object.
 */
#include <cstdint>

#include "MathTest.h"
#include "math/Vector.h"

namespace {

struct Xyz {
    fixed x, y, z;
};

void expectXyz(const Vector& v, Xyz e) {
    EXPECT_EQ(v.x, e.x);
    EXPECT_EQ(v.y, e.y);
    EXPECT_EQ(v.z, e.z);
}

using VectorTest = MathTest;

TEST_F(VectorTest, NormalizeDividesByTheExactLength) {
    const struct {
        Xyz in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {0, 0, 0}}, // length rounds to 0
        {{-1, 1, 1}, {0, 0, 0}},
        {{3 << 15, 4 << 15, 0}, {19660, 26214, 0}},
        {{0, -(7 << 15), 0}, {0, -0x8000, 0}},
        {{0x40, 0, 0}, {0, 0, 0}},
        {{0, 0, 300 << 15}, {0, 0, 0x8000}},
    };
    // Components are divided by the length and cut toward zero: 3.0 / 5.0 is 19660.8, stored as
    // 19660. 0x40 squared is 4096, less than the 32768 that makes one unit of squared length, so
    // that vector has length 0 and becomes zero.
    for (const auto& c : cases) {
        Vector v(c.in.x, c.in.y, c.in.z);
        v.normalize();
        expectXyz(v, c.out);
    }
}

TEST_F(VectorTest, LengthsAndProducts) {
    Vector v(3 << 15, -(4 << 15), 0);
    EXPECT_EQ(v.lengthSquared64(), int64_t{25} << 15);
    EXPECT_EQ(v.length(), 5 << 15);
    EXPECT_EQ(Vector(0x8000, 0x8000, 0x8000).approxLength(), 0xC000);
    // The estimate adds a quarter of each smaller magnitude to the largest: 4.0 + 0.25 + 0.5 =
    // 4.75, where the exact length is about 4.58.
    EXPECT_EQ(Vector(0x8000, -(4 << 15), 0x10000).approxLength(), (4 << 15) + 0x2000 + 0x4000);
    EXPECT_EQ(Vector::approxLength3(0x8000, -(4 << 15), 0x10000), (4 << 15) + 0x2000 + 0x4000);
    EXPECT_EQ(Vector::approxLength3(-3, 0, 0x8000), 0x8000);

    // 300.0 x 300.0 does not fit a fixed: dot64 keeps it, dot keeps the low 32 bits.
    Vector a(300 << 15, 0, 0), b(300 << 15, 0, 0);
    EXPECT_EQ(a.dot64(&b), int64_t{2949120000});
    // 90000.0 is 2949120000 as a raw value, above INT32_MAX, so its low 32 bits read back as
    // -1345847296.
    EXPECT_EQ(a.dot(&b), static_cast<fixed>(static_cast<uint32_t>(2949120000u)));
    EXPECT_EQ(Vector(1 << 15, 2 << 15, -(3 << 15)).dot64(&a), int64_t{300} << 15);
    EXPECT_EQ(a.lengthSquared64(), int64_t{2949120000});
    EXPECT_EQ(a.length(), 300 << 15);

    Vector one(0x8000, 0, 0), almost(0x7FFF, 0, 0), same(0x8000, 0, 0);
    EXPECT_FALSE(one.equals(&almost));
    EXPECT_TRUE(one.equals(&same));
    EXPECT_TRUE(one.equals(&one));
}

TEST_F(VectorTest, CrossProductRoundsEachTermAndAllowsAliasing) {
    Vector x(0x8000, 0, 0), y(0, 0x8000, 0), out;
    out.setCross(&x, &y);
    expectXyz(out, {0, 0, 0x8000});
    out.setCross(&y, &x);
    expectXyz(out, {0, 0, -0x8000});
    // The y term multiplies the negated a.x: fmul(-1, 1) is -1, not -fmul(1, 1) = 0.
    Vector tinyX(1, 0, 0), tinyZ(0, 0, 1);
    out.setCross(&tinyX, &tinyZ);
    expectXyz(out, {0, -1, 0});

    Vector a(0x18000, -0x8000, 0x4000);
    // The products here shift without a remainder, so the separately rounded terms cancel. With a
    // remainder, the y terms would add up to -1 instead of 0.
    out.setCross(&a, &a);
    expectXyz(out, {0, 0, 0});

    Vector b(0x8000, 0x10000, -0x20000);
    Vector expected;
    // A separate receiver gives the expected result; reusing first one input and then the other as
    // receiver shows that no component is overwritten while still needed.
    expected.setCross(&a, &b);
    Vector self(a.x, a.y, a.z);
    self.setCross(&self, &b);
    expectXyz(self, {expected.x, expected.y, expected.z});
    Vector other(b.x, b.y, b.z);
    other.setCross(&a, &other);
    expectXyz(other, {expected.x, expected.y, expected.z});
}

TEST_F(VectorTest, NormalKeepsTheDirectionOfSmallAndLargeProducts) {
    // Nearly parallel: the rounded cross product vanishes, the exact one does not.
    Vector a(0x8000, 0, 0), b(0x8000, 8, 0), n;
    // setCross leaves z = 8, but 8 x 8 >> 15 is 0, so normalize finds no length and clears the
    // vector. setNormal must still find the z axis.
    n.setCross(&a, &b);
    n.normalize();
    expectXyz(n, {0, 0, 0});
    n.setNormal(&a, &b);
    expectXyz(n, {0, 0, 0x8000});

    // Large inputs are scaled down before they are stored.
    Vector big1(300 << 15, 0, 0), big2(0, 300 << 15, 0);
    // The cross product is 90000.0, beyond the range of a fixed, yet the unit normal has to come
    // out exact.
    n.setNormal(&big1, &big2);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);
    EXPECT_EQ(n.z, 0x8000);
    Vector big3(-(300 << 15), 0, 300 << 15);
    n.setNormal(&big1, &big3);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, -0x8000);
    EXPECT_EQ(n.z, 0);

    // Parallel or zero inputs give (0, 0, 0).
    Vector c(0x18000, -0x8000, 0x4000), twice(0x30000, -0x10000, 0x8000), zero;
    n.setNormal(&c, &c);
    expectXyz(n, {0, 0, 0});
    n.setNormal(&c, &twice);
    expectXyz(n, {0, 0, 0});
    n.setNormal(&zero, &c);
    expectXyz(n, {0, 0, 0});

    // The receiver may be an input.
    Vector self(0x8000, 0, 0), y(0, 0x8000, 0);
    self.setNormal(&self, &y);
    expectXyz(self, {0, 0, 0x8000});
    Vector other(0, 0x8000, 0);
    other.setNormal(&a, &other);
    expectXyz(other, {0, 0, 0x8000});
}

TEST_F(VectorTest, InPlaceArithmetic) {
    // v carries its value from step to step, so each expectation builds on the one before until
    // setXyz or copyFrom loads new numbers.
    Vector v(0x8000, -0x10000, 3);
    Vector d(1, 2, 3);
    v.add(&d);
    expectXyz(v, {0x8001, -0xFFFE, 6});
    v.subtract(&d);
    expectXyz(v, {0x8000, -0x10000, 3});
    v.addScaled(&d, 0x10000);
    expectXyz(v, {0x8002, -0xFFFC, 9});
    v.setXyz(0x8000, -0x10000, 3);
    // Half of 3 is 1.5, rounded down to 1. The later division by 0.5 starts from that 1, negated,
    // and so gives -2, not -3.
    v.scale(0x4000);
    expectXyz(v, {0x4000, -0x8000, 1});
    v.negate();
    expectXyz(v, {-0x4000, 0x8000, -1});
    v.divide(0x4000);
    expectXyz(v, {-0x8000, 0x10000, -2});
    v.halve();
    expectXyz(v, {-0x4000, 0x8000, -1}); // arithmetic shift: -1 stays -1
    v.setXyz(1, -2, 3);
    v.toFixed();
    expectXyz(v, {0x8000, -0x10000, 0x18000});
    v.addXyz(1, 1, 1);
    expectXyz(v, {0x8001, -0xFFFF, 0x18001});
    v.copyFrom(&d);
    expectXyz(v, {1, 2, 3});
    v.ignore(&d);
    expectXyz(d, {1, 2, 3});

    // The receiver as the argument.
    v.setXyz(5, -6, 7);
    v.add(&v);
    expectXyz(v, {10, -12, 14});
    v.addScaled(&v, 0x8000);
    expectXyz(v, {20, -24, 28});
    v.subtract(&v);
    expectXyz(v, {0, 0, 0});
}

} // namespace
