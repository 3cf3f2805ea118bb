/*
 * Checks the 4x4 fixed-point matrix against a plain product, exact entries and hand-worked
 * transforms. Entries run row by row, points multiply from the left as rows, and the translation
 * sits in m12 to m14, so a later rotate or translate acts after the earlier ones. The random cases
 * use fixed seeds, which lets a failure be repeated.
 */
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "MathTest.h"
#include "math/SineTable.h"
#include "math/Vector.h"
#include "math/Vmat.h"
#include "runtime/String.h"

namespace {

using Entries = std::array<fixed, 16>;

Entries entriesOf(const Vmat& m) {
    return {m.m0, m.m1, m.m2,  m.m3,  m.m4,  m.m5,  m.m6,  m.m7,
            m.m8, m.m9, m.m10, m.m11, m.m12, m.m13, m.m14, m.m15};
}

// Takes the entries in the order entriesOf returns them, so one undoes the other; row i starts at
// index 4 x i.
void setAll(Vmat& m, const Entries& e) {
    m.setEntries(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13],
                 e[14], e[15]);
}

// The plain product the unrolled one must match: row i of M times column j of N,
// the four raw products summed in 64 bits and shifted once.
Entries referenceProduct(const Entries& m, const Entries& n) {
    Entries r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 4; ++k) sum += static_cast<int64_t>(m[i * 4 + k]) * n[k * 4 + j];
            // Shifting the sum once keeps what separate shifts would drop: two raw products of
            // 0x4000 give 1 together, but 0 + 0 when shifted one by one.
            r[i * 4 + j] = static_cast<fixed>(sum >> 15);
        }
    return r;
}

Entries randomEntries(std::mt19937& rng, fixed limit) {
    // The range is symmetric, so even a limit of 0x7FFFFFFF leaves out INT32_MIN.
    std::uniform_int_distribution<fixed> pick(-limit, limit);
    Entries e{};
    for (auto& v : e) v = pick(rng);
    return e;
}

const Entries kIdentity = {0x8000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, 0x8000};

using VmatTest = MathTest;

TEST_F(VmatTest, ProductMatchesThePlainReference) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 500; ++round) {
        // Small entries, and full-range ones whose sums wrap.
        fixed limit = round % 2 ? 0x7FFFFFFF : 0x40000;
        Entries m = randomEntries(rng, limit), n = randomEntries(rng, limit);
        Vmat a;
        setAll(a, m);
        a.mulEntries(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13],
                     n[14], n[15]);
        ASSERT_EQ(entriesOf(a), referenceProduct(m, n)) << round;

        Vmat b, c;
        setAll(b, m);
        setAll(c, n);
        // mul with a matrix must agree with mulEntries given the same sixteen numbers, with the
        // receiver as the left factor.
        b.mul(&c);
        ASSERT_EQ(entriesOf(b), referenceProduct(m, n));
        b.copyFrom(&c);
        b.mul(&b); // squaring reads every old entry first
        ASSERT_EQ(entriesOf(b), referenceProduct(n, n));
    }
}

TEST_F(VmatTest, NewIdentityAndCopies) {
    Vmat m;
    EXPECT_EQ(entriesOf(m), kIdentity);
    std::mt19937 rng(7);
    Entries e = randomEntries(rng, 0x100000), f = randomEntries(rng, 0x100000);
    setAll(m, e);
    EXPECT_EQ(entriesOf(m), e);
    Vmat n;
    n.copyFrom(&m);
    EXPECT_EQ(entriesOf(n), e);
    setAll(n, f);
    m.copyRotation(&n); // n's 3x3 block; m's last column and translation row stay
    EXPECT_EQ(entriesOf(m), (Entries{f[0], f[1], f[2], e[3], f[4], f[5], f[6], e[7], f[8], f[9], f[10], e[11],
                                     e[12], e[13], e[14], e[15]}));
    m.setIdentity();
    EXPECT_EQ(entriesOf(m), kIdentity);
}

TEST_F(VmatTest, NeutralArgumentsLeaveEveryEntryUnchanged) {
    std::mt19937 rng(99);
    Entries e = randomEntries(rng, 0x7FFFFFFF);
    Vmat m;
    setAll(m, e);
    // fcos(0) is 32767, so multiplying by a turn of zero would make 0x8000 into 32767. Neutral
    // arguments have to leave the entries alone bit for bit.
    m.rotateX(0);
    m.rotateY(0);
    m.rotateZ(0);
    m.scale(0x8000);
    m.translate(0, 0, 0);
    EXPECT_EQ(entriesOf(m), e);
}

TEST_F(VmatTest, RotationsUseTheTableSineAndCosine) {
    const struct {
        void (Vmat::*rotate)(angle);
        Entries expected;
    } cases[] = {
        {&Vmat::rotateX, {0x8000, 0, 0, 0, 0, 0, -32767, 0, 0, 32767, 0, 0, 0, 0, 0, 0x8000}},
        {&Vmat::rotateY, {0, 0, 32767, 0, 0, 0x8000, 0, 0, -32767, 0, 0, 0, 0, 0, 0, 0x8000}},
        {&Vmat::rotateZ, {0, -32767, 0, 0, 32767, 0, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, 0x8000}},
    };
    // Each row shows where an axis goes in a quarter turn: rotateX takes y to -z, rotateY takes x
    // to z and rotateZ takes x to -y. The turned axes have length 32767, not 0x8000, because the
    // sine table stops there.
    for (const auto& c : cases) {
        Vmat m;
        (m.*c.rotate)(0x2000);
        EXPECT_EQ(entriesOf(m), c.expected);
    }
    Vmat s;
    s.scale(0x18000);
    // The last diagonal entry m15 stays 1.0; only the 3x3 block is scaled here.
    EXPECT_EQ(entriesOf(s), (Entries{0x18000, 0, 0, 0, 0, 0x18000, 0, 0, 0, 0, 0x18000, 0, 0, 0, 0, 0x8000}));
}

TEST_F(VmatTest, TransformsReadTheirInputBeforeWriting) {
    Vmat m;
    m.translate(0x50000, 0, 0);
    Vector origin, out;
    m.transformPoint(&out, &origin);
    EXPECT_EQ(out.x, 0x50000);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    Vector v(0x12345, -0x8000, 7);
    // The matrix still holds the move by 10.0. The vector must come back unchanged, since
    // rotateVector and unrotateVector leave the translation out.
    m.rotateVector(&out, &v);
    EXPECT_TRUE(out.equals(&v));
    m.unrotateVector(&out, &v);
    EXPECT_TRUE(out.equals(&v));

    // First this transform, then the next: turn a quarter about y, then move.
    m.setIdentity();
    m.rotateY(0x2000);
    m.translate(0x10000, 0x8000, 0);
    Vector p(0x8000, 0, 0);
    // The turn takes (1.0, 0, 0) to (0, 0, 32767), and the move then adds 2.0 to x and 1.0 to y.
    // With the move first, the offset would have been turned too.
    m.transformPoint(&out, &p);
    EXPECT_EQ(out.x, 0x10000);
    EXPECT_EQ(out.y, 0x8000);
    EXPECT_EQ(out.z, 32767);
    m.transformPointInPlace(&p);
    EXPECT_TRUE(p.equals(&out));

    // A general matrix: in place equals out of place, and unrotate undoes rotate.
    std::mt19937 rng(5);
    Vmat r;
    r.rotateX(0x0911);
    r.rotateY(-0x1234);
    r.rotateZ(0x2ABC);
    for (int i = 0; i < 100; ++i) {
        Entries e = randomEntries(rng, 0x40000);
        Vector in(e[0], e[1], e[2]), a, b(e[0], e[1], e[2]);
        r.rotateVector(&a, &in);
        r.rotateVectorInPlace(&b);
        ASSERT_TRUE(a.equals(&b));
        r.transformPoint(&a, &in);
        // b was overwritten by the rotation in place, so it is loaded again before the next
        // comparison.
        b.copyFrom(&in);
        r.transformPointInPlace(&b);
        ASSERT_TRUE(a.equals(&b));
        r.rotateVector(&a, &in);
        // Input and output are the same vector here, so its old components must all be read before
        // the first is written.
        r.unrotateVector(&a, &a);
        // Table sines and shifts lose low bits on the way there and back, hence a tolerance of
        // 0x100, about 0.008, for inputs up to 8.0.
        ASSERT_NEAR(a.x, in.x, 0x100);
        ASSERT_NEAR(a.y, in.y, 0x100);
        ASSERT_NEAR(a.z, in.z, 0x100);
    }
}

TEST_F(VmatTest, ChecksumIgnoresTheLastColumn) {
    Vmat m;
    int32_t start = m.checksum();
    // The identity counts m0, m5 and m10 at 0x8000 each; m15 belongs to the last column and is
    // left out.
    EXPECT_EQ(start, 3 * 0x8000);
    m.m3 = 5;
    m.m7 = -9;
    m.m11 = 123456;
    m.m15 = 0;
    EXPECT_EQ(m.checksum(), start);
    m.m13 += 1;
    EXPECT_EQ(m.checksum(), start + 1);
    m.setEntries(0x7FFFFFFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m.checksum(), INT32_MIN); // wraps
}

TEST_F(VmatTest, PrintDumpsTheIntegerParts) {
    Vmat m;
    m.setEntries(0x8000, -1, 0x18000, 0, -0x8000, 0x7FFF, 0, 0, 0, 0, 0x8000, 0, 0x50000, -0x50001, 0,
                 0x8000);
    ::testing::internal::CaptureStdout();
    // Entries print as integers rounded down: 0x7FFF gives 0, raw -1 gives -1, and -0x50001, just
    // below -10.0, gives -11.
    m.print(String::fromCString("camera").get());
    // Printed text may still sit in the stdio buffer; flushing hands it to the capture before that
    // is read.
    std::fflush(stdout);
    std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "camera\n 1 -1 3 0 -1 0 0 0 0 0 1 0 10 -11 0 1");
}

} // namespace
