/*
 * Builds fixed-point transforms and applies them to vectors. The axis rotations, scale and
 * translate each write out an elementary matrix for mulEntries, which multiplies it in on the
 * right, so calls act on a point in the order they are made. Matrix products round once per entry
 * but vector transforms once per product, so transforming by a combined matrix can differ in the
 * lowest bits from transforming in steps.
 */
#include "math/Vmat.h"

#include <cstdio>

#include "math/SineTable.h"
#include "math/Vector.h"
#include "runtime/String.h"

namespace {
// One entry of a matrix product: the four raw products summed in 64 bits, shifted once.
inline fixed dot4(fixed a0, fixed b0, fixed a1, fixed b1, fixed a2, fixed b2, fixed a3, fixed b3) {
    // Shifting after the sum keeps fractions that separate shifts drop: 1 x 16384 taken twice
    // gives 32768 >> 15 = 1, while two fmuls would give 0.
    return static_cast<fixed>((static_cast<int64_t>(a0) * b0 + static_cast<int64_t>(a1) * b1 +
                               static_cast<int64_t>(a2) * b2 + static_cast<int64_t>(a3) * b3) >>
                              15);
}
} // namespace

int32_t Vmat::checksum() {
    // Unsigned addition makes the wrap well defined. The identity sums to 3 x 32768 = 98304.
    // Changes that cancel, such as +5 in m12 and -5 in m13, leave the sum as it was.
    uint32_t sum = 0;
    for (fixed m : {m0, m1, m2, m4, m5, m6, m8, m9, m10, m12, m13, m14}) sum += static_cast<uint32_t>(m);
    return static_cast<int32_t>(sum);
}

void Vmat::mulEntries(fixed n0, fixed n1, fixed n2, fixed n3, fixed n4, fixed n5, fixed n6, fixed n7,
                      fixed n8, fixed n9, fixed n10, fixed n11, fixed n12, fixed n13, fixed n14, fixed n15) {
    // Each old entry feeds four results, so none may be overwritten until all sixteen are ready.
    // r6, for instance, is old row 1 times column 2 of N.
    fixed r0 = dot4(m0, n0, m1, n4, m2, n8, m3, n12);
    fixed r1 = dot4(m0, n1, m1, n5, m2, n9, m3, n13);
    fixed r2 = dot4(m0, n2, m1, n6, m2, n10, m3, n14);
    fixed r3 = dot4(m0, n3, m1, n7, m2, n11, m3, n15);
    fixed r4 = dot4(m4, n0, m5, n4, m6, n8, m7, n12);
    fixed r5 = dot4(m4, n1, m5, n5, m6, n9, m7, n13);
    fixed r6 = dot4(m4, n2, m5, n6, m6, n10, m7, n14);
    fixed r7 = dot4(m4, n3, m5, n7, m6, n11, m7, n15);
    fixed r8 = dot4(m8, n0, m9, n4, m10, n8, m11, n12);
    fixed r9 = dot4(m8, n1, m9, n5, m10, n9, m11, n13);
    fixed r10 = dot4(m8, n2, m9, n6, m10, n10, m11, n14);
    fixed r11 = dot4(m8, n3, m9, n7, m10, n11, m11, n15);
    fixed r12 = dot4(m12, n0, m13, n4, m14, n8, m15, n12);
    fixed r13 = dot4(m12, n1, m13, n5, m14, n9, m15, n13);
    fixed r14 = dot4(m12, n2, m13, n6, m14, n10, m15, n14);
    fixed r15 = dot4(m12, n3, m13, n7, m14, n11, m15, n15);
    m0 = r0, m1 = r1, m2 = r2, m3 = r3;
    m4 = r4, m5 = r5, m6 = r6, m7 = r7;
    m8 = r8, m9 = r9, m10 = r10, m11 = r11;
    m12 = r12, m13 = r13, m14 = r14, m15 = r15;
}

void Vmat::setIdentity() {
    setEntries(kFixedOne, 0, 0, 0, 0, kFixedOne, 0, 0, 0, 0, kFixedOne, 0, 0, 0, 0, kFixedOne);
}

void Vmat::mul(const Vmat* n) {
    mulEntries(n->m0, n->m1, n->m2, n->m3, n->m4, n->m5, n->m6, n->m7, n->m8, n->m9, n->m10, n->m11, n->m12,
               n->m13, n->m14, n->m15);
}

void Vmat::print(const String* label) {
    std::fputs(label && label->text ? label->text : "", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // The shift rounds down, so an entry of -0.5 prints as -1.
    for (fixed m : {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15})
        std::printf(" %d", static_cast<int>(m >> 15));
}

void Vmat::rotateVector(Vector* out, const Vector* in) {
    // Copied first because rotateVectorInPlace passes one vector as both input and output.
    fixed x = in->x, y = in->y, z = in->z;
    out->x = fmul(x, m0) + fmul(y, m4) + fmul(z, m8);
    out->y = fmul(x, m1) + fmul(y, m5) + fmul(z, m9);
    out->z = fmul(x, m2) + fmul(y, m6) + fmul(z, m10);
}

void Vmat::rotateVectorInPlace(Vector* v) {
    rotateVector(v, v);
}

void Vmat::unrotateVector(Vector* out, const Vector* in) {
    fixed x = in->x, y = in->y, z = in->z;
    // Reading rows where rotateVector reads columns undoes it only for a pure rotation; with a
    // scale of 2.0 in the block, the round trip returns about 4 times the vector.
    out->x = fmul(x, m0) + fmul(y, m1) + fmul(z, m2);
    out->y = fmul(x, m4) + fmul(y, m5) + fmul(z, m6);
    out->z = fmul(x, m8) + fmul(y, m9) + fmul(z, m10);
}

void Vmat::rotateX(angle a) {
    if (a == 0) return;
    fixed c = fcos(a), s = fsin(a);
    // A positive angle turns +y towards -z.
    mulEntries(kFixedOne, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, kFixedOne);
}

void Vmat::rotateY(angle a) {
    if (a == 0) return;
    fixed c = fcos(a), s = fsin(a);
    // A positive angle turns +x towards +z.
    mulEntries(c, 0, s, 0, 0, kFixedOne, 0, 0, -s, 0, c, 0, 0, 0, 0, kFixedOne);
}

void Vmat::rotateZ(angle a) {
    if (a == 0) return;
    fixed c = fcos(a), s = fsin(a);
    // A positive angle turns +x towards -y: the quarter turn 0x2000 takes (1.0, 0, 0) to about (0,
    // -1.0, 0).
    mulEntries(c, -s, 0, 0, s, c, 0, 0, 0, 0, kFixedOne, 0, 0, 0, 0, kFixedOne);
}

void Vmat::scale(fixed k) {
    if (k == kFixedOne) return;
    // The translation row is multiplied too, because the scale comes after this transform: m12 =
    // 10.0 with k = 0.5 becomes 5.0.
    mulEntries(k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, kFixedOne);
}

void Vmat::copyFrom(const Vmat* n) {
    setEntries(n->m0, n->m1, n->m2, n->m3, n->m4, n->m5, n->m6, n->m7, n->m8, n->m9, n->m10, n->m11, n->m12,
               n->m13, n->m14, n->m15);
}

void Vmat::setEntries(fixed n0, fixed n1, fixed n2, fixed n3, fixed n4, fixed n5, fixed n6, fixed n7,
                      fixed n8, fixed n9, fixed n10, fixed n11, fixed n12, fixed n13, fixed n14, fixed n15) {
    m0 = n0, m1 = n1, m2 = n2, m3 = n3;
    m4 = n4, m5 = n5, m6 = n6, m7 = n7;
    m8 = n8, m9 = n9, m10 = n10, m11 = n11;
    m12 = n12, m13 = n13, m14 = n14, m15 = n15;
}

void Vmat::copyRotation(const Vmat* n) {
    setEntries(n->m0, n->m1, n->m2, m3, n->m4, n->m5, n->m6, m7, n->m8, n->m9, n->m10, m11, m12, m13, m14,
               m15);
}

void Vmat::translate(fixed x, fixed y, fixed z) {
    if (x == 0 && y == 0 && z == 0) return;
    // The new m12 is m12 + m15 x, so the move arrives whole only while m15 is 1.0; m3, m7 and m11
    // at 0 keep the 3x3 block unchanged.
    mulEntries(kFixedOne, 0, 0, 0, 0, kFixedOne, 0, 0, 0, 0, kFixedOne, 0, x, y, z, kFixedOne);
}

void Vmat::transformPoint(Vector* out, const Vector* in) {
    fixed x = in->x, y = in->y, z = in->z;
    out->x = fmul(x, m0) + fmul(y, m4) + fmul(z, m8) + m12;
    out->y = fmul(x, m1) + fmul(y, m5) + fmul(z, m9) + m13;
    out->z = fmul(x, m2) + fmul(y, m6) + fmul(z, m10) + m14;
}

void Vmat::transformPointInPlace(Vector* v) {
    transformPoint(v, v);
}
