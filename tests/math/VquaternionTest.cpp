/*
 * Checks fixed-point quaternion arithmetic, in which 0x8000 stands for one, against results worked
 * out by hand. Components are compared exactly through expectWxyz. Only the comparison of toMatrix
 * with the Vmat rotations allows a tolerance, since the chained products in setEuler already lose
 * a few units.
 */
#include <array>

#include "MathTest.h"
#include "math/Vector.h"
#include "math/Vmat.h"
#include "math/Vquaternion.h"

namespace {

struct Wxyz {
    fixed w, x, y, z;
};

void expectWxyz(const Vquaternion& q, Wxyz e) {
    EXPECT_EQ(q.w, e.w);
    EXPECT_EQ(q.x, e.x);
    EXPECT_EQ(q.y, e.y);
    EXPECT_EQ(q.z, e.z);
}

using VquaternionTest = MathTest;

TEST_F(VquaternionTest, EulerAnglesUseHalfAngleTableValues) {
    // An angle of 0x4000 is half a turn, so its half angle has cosine 0 and sine 32767. Two
    // cosines of 32767 then multiply that sine: 32767 * 32767 >> 15 is 32766, and 32766 * 32767 >>
    // 15 is 32765.
    const struct {
        angle a, b, c;
        Wxyz expected;
    } cases[] = {
        {0, 0, 0, {32765, 0, 0, 0}}, // cos 0 is 32767 and each chained product loses a unit
        {0x4000, 0, 0, {0, 0, 0, 32765}},
        {0, 0x4000, 0, {0, 32765, 0, 0}},
        {0, 0, 0x4000, {0, 0, 32765, 0}},
    };
    for (const auto& c : cases) {
        Vquaternion q;
        q.setEuler(c.a, c.b, c.c);
        expectWxyz(q, c.expected);
    }
}

TEST_F(VquaternionTest, NormalizeScalesToUnitLength) {
    // A zero quaternion has no direction and must come back unchanged. Four components of 0x8000
    // have length two, so each is halved to 0x4000.
    const struct {
        Wxyz in, out;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}}, // the shifted sum of squares is 0
        {{0x10000, 0, 0, 0}, {0x8000, 0, 0, 0}},
        {{0, 0, -0x4000, 0}, {0, 0, -0x8000, 0}},
        {{0x8000, 0x8000, 0x8000, 0x8000}, {0x4000, 0x4000, 0x4000, 0x4000}},
    };
    for (const auto& c : cases) {
        Vquaternion q(c.in.w, c.in.x, c.in.y, c.in.z);
        q.normalize();
        expectWxyz(q, c.out);
    }
}

TEST_F(VquaternionTest, MatrixOfARotation) {
    Vquaternion identity;
    expectWxyz(identity, {0x8000, 0, 0, 0});
    Vmat m;
    // Sixteen distinct numbers show which entries toMatrix writes: the upper-left 3 x 3 block
    // changes, while m3, m7, m11 and the last row keep their values.
    m.setEntries(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    identity.toMatrix(&m);
    const std::array<fixed, 16> expected = {0x8000, 0, 0,      4,  0,  0x8000, 0,  8,
                                            0,      0, 0x8000, 12, 13, 14,     15, 16};
    EXPECT_EQ((std::array<fixed, 16>{m.m0, m.m1, m.m2, m.m3, m.m4, m.m5, m.m6, m.m7, m.m8, m.m9, m.m10, m.m11,
                                     m.m12, m.m13, m.m14, m.m15}),
              expected);

    // A single-axis quaternion turns the same way as the matrix rotation about that axis.
    for (angle t : {0x0800, 0x2000, -0x1555, 0x3000}) {
        // The order of the Euler angles is Z, X, Y, so the first angle pairs with rotateZ and not
        // with rotateX.
        const struct {
            angle a, b, c;
            void (Vmat::*rotate)(angle);
        } axes[] = {{t, 0, 0, &Vmat::rotateZ}, {0, t, 0, &Vmat::rotateX}, {0, 0, t, &Vmat::rotateY}};
        for (const auto& axis : axes) {
            Vquaternion q;
            q.setEuler(axis.a, axis.b, axis.c);
            Vmat fromQuaternion, fromRotation;
            q.toMatrix(&fromQuaternion);
            (fromRotation.*axis.rotate)(t);
            const fixed* p = &fromQuaternion.m0;
            const fixed* r = &fromRotation.m0;
            // Entries 3, 7 and 11 are skipped because toMatrix leaves them alone.
            for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(p[i], r[i], 16) << t << " entry " << i;
        }
    }
}

TEST_F(VquaternionTest, ProductWithAPureQuaternion) {
    Vquaternion identity, q;
    Vector v(0x1234, -0x8000, 0x30000);
    q.setProduct(&identity, &v);
    expectWxyz(q, {0, 0x1234, -0x8000, 0x30000});

    // i j = k, j k = i, k i = j, i i = -1.
    Vector i(0x8000, 0, 0), j(0, 0x8000, 0), k(0, 0, 0x8000);
    Vquaternion qi(0, 0x8000, 0, 0), qj(0, 0, 0x8000, 0), qk(0, 0, 0, 0x8000);
    q.setProduct(&qi, &j);
    expectWxyz(q, {0, 0, 0, 0x8000});
    q.setProduct(&qj, &k);
    expectWxyz(q, {0, 0x8000, 0, 0});
    q.setProduct(&qk, &i);
    expectWxyz(q, {0, 0, 0x8000, 0});
    q.setProduct(&qi, &i);
    expectWxyz(q, {-0x8000, 0, 0, 0});

    // The receiver as q.
    Vquaternion self(0x8000, 0x4000, -0x2000, 0x1000), copy(0x8000, 0x4000, -0x2000, 0x1000), expected;
    // The expected product comes from a separate copy, so a setProduct that overwrote a component
    // before its last use would show up in the aliased call.
    expected.setProduct(&copy, &v);
    self.setProduct(&self, &v);
    expectWxyz(self, {expected.w, expected.x, expected.y, expected.z});
}

TEST_F(VquaternionTest, AddScaleAndSet) {
    Vquaternion q(1, 2, 3, 4), r(0x8000, -0x8000, 0, 5);
    q.add(&r);
    expectWxyz(q, {0x8001, -0x7FFE, 3, 9});
    q.set(0x8000, -0x10000, 3, 0x4000);
    // A factor of 0x4000 is one half, and the result rounds down: 3 becomes 1, not 2.
    q.scale(0x4000);
    expectWxyz(q, {0x4000, -0x8000, 1, 0x2000});
    // Adding a quaternion to itself must double each component.
    q.add(&q);
    expectWxyz(q, {0x8000, -0x10000, 2, 0x4000});
    q.ignore(&r);
    expectWxyz(r, {0x8000, -0x8000, 0, 5});
}

} // namespace
