/*
 * Combines orientations as quaternions and turns them into the 3x3 block of a Vmat. add,
 * setProduct and scale do not restore unit length, so normalize() has to run before toMatrix when
 * a pure rotation is wanted. The matrix turns in the same sense as Vmat's own axis rotations.
 */
#include "math/Vquaternion.h"

#include "math/SineTable.h"
#include "math/Vector.h"
#include "math/Vmat.h"

void Vquaternion::add(const Vquaternion* q) {
    set(w + q->w, x + q->x, y + q->y, z + q->z);
}

void Vquaternion::toMatrix(Vmat* m) {
    fixed ww = fmul(w, w), xx = fmul(x, x), yy = fmul(y, y), zz = fmul(z, z);
    fixed wx = fmul(w, x), wy = fmul(w, y), wz = fmul(w, z);
    fixed xy = fmul(x, y), xz = fmul(x, z), yz = fmul(y, z);
    // A factor 2 is the sum or difference of the two products shifted left by 1 (wrapping).
    auto twice = [](fixed v) { return static_cast<fixed>(static_cast<uint32_t>(v) << 1); };
    // The diagonal is built from all four squares, so the block grows with the squared length: a
    // quaternion of length 2.0 gives entries 4 times those of the unit one.
    m->m0 = ww + xx - zz - yy;
    m->m1 = twice(xy - wz);
    m->m2 = twice(wy + xz);
    m->m4 = twice(wz + xy);
    m->m5 = yy + ww - zz - xx;
    m->m6 = twice(yz - wx);
    m->m8 = twice(xz - wy);
    m->m9 = twice(wx + yz);
    m->m10 = ww + zz - yy - xx;
}

void Vquaternion::setProduct(const Vquaternion* q, const Vector* v) {
    fixed qw = q->w, qx = q->x, qy = q->y, qz = q->z;
    fixed vx = v->x, vy = v->y, vz = v->z;
    set(-fmul(vz, qz) - fmul(vy, qy) - fmul(qx, vx), fmul(vz, qy) + fmul(qw, vx) - fmul(vy, qz),
        fmul(qz, vx) + fmul(qw, vy) - fmul(vz, qx), fmul(qx, vy) + fmul(qw, vz) - fmul(vx, qy));
}

void Vquaternion::scale(fixed k) {
    set(fmul(k, w), fmul(k, x), fmul(k, y), fmul(z, k));
}

void Vquaternion::normalize() {
    int64_t sum = static_cast<int64_t>(w) * w + static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y +
                  static_cast<int64_t>(z) * z;
    fixed n = fsqrt(sum >> 15);
    // Keeps 0 away from finv. Otherwise (2.0, 0, 0, 0) has n = 2.0 and is scaled by 0.5 to the
    // identity.
    if (n < 1) return;
    scale(finv(n));
}

void Vquaternion::ignore(Object*) {}

void Vquaternion::set(fixed nw, fixed nx, fixed ny, fixed nz) {
    w = nw;
    x = nx;
    y = ny;
    z = nz;
}

// Up to rounding, toMatrix of the result equals setIdentity(); rotateZ(a); rotateY(c); rotateX(b).
// With a and c both 0, only w and x remain, the cosine and sine of half of b.
void Vquaternion::setEuler(angle a, angle b, angle c) {
    fixed sa = fsin(a >> 1), ca = fcos(a >> 1);
    fixed sb = fsin(b >> 1), cb = fcos(b >> 1);
    fixed sc = fsin(c >> 1), cc = fcos(c >> 1);
    fixed t1 = fmul(sa, sc);
    fixed t2 = fmul(ca, cc);
    fixed t3 = fmul(cc, sa);
    fixed t4 = fmul(ca, sc);
    set(fmul(sb, t1) + fmul(t2, cb), fmul(t2, sb) - fmul(cb, t1), fmul(sb, t3) + fmul(cb, t4),
        fmul(cb, t3) - fmul(sb, t4));
}
