/*
 * Checks the fixed-point helpers on raw integers, where 0x8000 stands for 1.0 because a fixed has
 * 15 fractional bits. Results are compared exactly, so a changed rounding direction or a lost wrap
 * fails a case. These are plain tests without the MathTest fixture, so they do not start the
 * runtime themselves.
 */
#include <cstdint>

#include "MathTest.h"
#include "math/Fixed.h"

namespace {

struct Binary {
    int32_t a, b, expected;
};

TEST(Fixed, MultiplyShiftsTheLow32BitsAndRoundsDown) {
    const Binary cases[] = {
        {0x8000, 12345, 12345},
        {0x8000, -7, -7},
        {-1, 1, -1}, // the shift rounds toward minus infinity
        {1, 1, 0},
        {-0x8000, -0x8000, 0x8000},
        {0x40000000, 0x10000, INT32_MIN}, // wraps
        {0xC000, 0xC000, 0x12000},        // 1.5 x 1.5 = 2.25
    };
    for (const auto& c : cases) EXPECT_EQ(fmul(c.a, c.b), c.expected) << c.a << " x " << c.b;
}

TEST(Fixed, DivisionTruncatesTowardZero) {
    const Binary cases[] = {
        {0x8000, 0x10000, 0x4000},
        {0x18000, 0x8000, 0x18000},
        {1, 3, 10922},
        {-1, 3, -10922}, // toward zero, not down
        {0x8000, -0x8000, -0x8000},
        {0x10000, 1, INT32_MIN}, // 2.0 / (1/32768) = 65536.0 wraps to INT32_MIN
    };
    for (const auto& c : cases) EXPECT_EQ(fdiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(finv(0x8000), 0x8000);
    EXPECT_EQ(finv(0x10000), 0x4000);
    // An inverse is 2^30 divided by the raw value: 2^30 / -3 = -357913941.33, cut toward zero.
    EXPECT_EQ(finv(-3), -357913941);
    EXPECT_EQ(finv30(0x8000), int64_t{1} << 30);
    EXPECT_EQ(fmulInv30(0x30000, finv30(0x10000)), 0x18000);
    // The inverse of 3.0 scaled by 2^30 is 357913941.33, so the rounding of inverse and product
    // together must still bring -6.0 / 3.0 to exactly -2.0.
    EXPECT_EQ(fmulInv30(-0x30000, finv30(0x18000)), -0x10000);
}

TEST(Fixed, SquareRootsAndLengths) {
    struct Root {
        int64_t v;
        fixed expected;
    };
    const Root roots[] = {
        {0, 0},
        {0x8000, 32768},
        {0x20000, 65536},
        {0x10000, 46340},
        {0x4000, 23170},
        {-0x20000, 65536},
        {1, 181},
        {int64_t{25} << 15, 5 << 15},
        {int64_t{90000} << 15, 300 << 15},
    };
    // The root is sqrt(|v| x 2^15), cut down: 2.0 gives 46340 from 46340.95, and -4.0 gives the
    // same 2.0 as 4.0.
    for (const auto& r : roots) EXPECT_EQ(fsqrt(r.v), r.expected) << r.v;
    EXPECT_EQ(fhypot(3 << 15, 4 << 15), 5 << 15);
    EXPECT_EQ(fhypot(-(3 << 15), 4 << 15), 5 << 15);
    EXPECT_EQ(fhypot(0, 0), 0);
    // fdist is an estimate: 1.0 along one axis gives 30842, about 0.94, and the diagonal gives
    // 44276 where the exact root is 46340.
    EXPECT_EQ(fdist(0x8000, 0), 30842);
    EXPECT_EQ(fdist(0, -0x8000), 30842);
    EXPECT_EQ(fdist(-0x8000, 0x8000), 30842 + 13434);
}

TEST(Fixed, DampShrinksWithoutChangingSign) {
    for (fixed v : {0, 1, -1, 0x8000, -0x8000, 0x7FFFFFFF, INT32_MIN + 1}) {
        EXPECT_EQ(damp(v, 0), v);
        EXPECT_EQ(damp(v, 1024), 0);
        for (int32_t k : {1, 100, 512, 1023, 1500, 4096}) {
            fixed w = damp(v, k);
            EXPECT_TRUE(w == 0 || (w ^ v) >= 0) << v << " " << k; // never changes sign
            EXPECT_LE(w < 0 ? -static_cast<int64_t>(w) : w, v < 0 ? -static_cast<int64_t>(v) : v);
        }
    }
    for (int32_t k : {0, 1, 512, 2048}) EXPECT_EQ(damp(0, k), 0);
    // k is the part taken away, in 1024ths: 512 halves 1.0, and 256 leaves three quarters of -1.0.
    EXPECT_EQ(damp(0x8000, 512), 0x4000);
    EXPECT_EQ(damp(-0x8000, 256), -0x6000);
    EXPECT_EQ(damp(0x8000, 2048), 0); // would overshoot through zero
}

TEST(Fixed, UnsignedShiftAndConversions) {
    EXPECT_EQ(ushr(-1, 28), 15);
    EXPECT_EQ(ushr(-1, 0), -1);
    EXPECT_EQ(ushr(INT32_MIN, 31), 1);
    // C++ leaves shifts by 32 or more undefined, so ushr has to handle these counts itself.
    for (int32_t n : {32, 33, 100, 255}) EXPECT_EQ(ushr(-1, n), 0) << n;
    EXPECT_EQ(toFixed(3), 0x18000);
    EXPECT_EQ(fixedToInt(-0x4000), -1); // -0.5 rounds down
    EXPECT_EQ(fixedToInt(0x17FFF), 2);
}

} // namespace
