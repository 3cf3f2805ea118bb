/*
 * Fixed-point arithmetic on three raw components with 15 fraction bits. Ordinary products are
 * rounded one by one, while dot products, lengths and setNormal work on raw 64-bit products, so
 * small terms are not lost before the sum. length() decides in normalize() whether a direction
 * exists, and setNormal ends there too.
 */
#include "math/Vector.h"

namespace {
// The largest 64-bit cross-product component that setNormal stores without loss.
constexpr int64_t kNormalLimit = 0x40000000;

bool outsideNormalRange(int64_t v) {
    return v < -kNormalLimit || v > kNormalLimit;
}
} // namespace

void Vector::addXyz(fixed dx, fixed dy, fixed dz) {
    x += dx;
    y += dy;
    z += dz;
}

void Vector::add(const Vector* v) {
    addXyz(v->x, v->y, v->z);
}

void Vector::setCross(const Vector* a, const Vector* b) {
    fixed ax = a->x, ay = a->y, az = a->z;
    fixed bx = b->x, by = b->y, bz = b->z;
    // The y term multiplies the negated a.x, so it rounds toward minus infinity after negation.
    setXyz(fmul(bz, ay) - fmul(az, by), fmul(bx, az) + fmul(-ax, bz), fmul(ax, by) - fmul(ay, bx));
}

void Vector::setNormal(const Vector* a, const Vector* b) {
    int64_t ax = a->x, ay = a->y, az = a->z;
    int64_t bx = b->x, by = b->y, bz = b->z;
    // Unshifted products keep short inputs usable: (100, 0, 0) and (0, 100, 0) raw give nz =
    // 10000, where an fmul would give 0.
    int64_t nx = ay * bz - az * by;
    int64_t ny = az * bx - ax * bz;
    int64_t nz = ax * by - ay * bx;
    // One shared shift keeps the direction, and normalize() removes the scale. A component of 2^32
    // takes two shifts to reach the limit of 2^30, where three squares sum to at most 3 x 2^60 and
    // still fit lengthSquared64.
    while (outsideNormalRange(nx) || outsideNormalRange(ny) || outsideNormalRange(nz)) {
        nx >>= 1;
        ny >>= 1;
        nz >>= 1;
    }
    setXyz(static_cast<fixed>(nx), static_cast<fixed>(ny), static_cast<fixed>(nz));
    normalize();
}

void Vector::divide(fixed k) {
    setXyz(fdiv(x, k), fdiv(y, k), fdiv(z, k));
}

fixed Vector::dot(const Vector* v) {
    return static_cast<fixed>(dot64(v));
}

int64_t Vector::dot64(const Vector* v) {
    return (static_cast<int64_t>(x) * v->x + static_cast<int64_t>(y) * v->y +
            static_cast<int64_t>(z) * v->z) >>
           15;
}

bool Vector::equals(const Vector* v) {
    return x == v->x && y == v->y && z == v->z;
}

int64_t Vector::lengthSquared64() {
    return (static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y + static_cast<int64_t>(z) * z) >> 15;
}

fixed Vector::length() {
    return fsqrt(lengthSquared64());
}

fixed Vector::approxLength() {
    return approxLength3(x, y, z);
}

void Vector::addScaled(const Vector* v, fixed k) {
    x += fmul(v->x, k);
    y += fmul(k, v->y);
    z += fmul(k, v->z);
}

void Vector::scale(fixed k) {
    setXyz(fmul(x, k), fmul(y, k), fmul(z, k));
}

void Vector::negate() {
    setXyz(-x, -y, -z);
}

void Vector::normalize() {
    fixed n = length();
    // Keeps a zero length away from divide. (181, 0, 0) raw already counts as zero, since 32761 >>
    // 15 is 0.
    if (n > 1) {
        divide(n);
    } else {
        setXyz(0, 0, 0);
    }
}

void Vector::ignore(Object*) {}

void Vector::copyFrom(const Vector* v) {
    setXyz(v->x, v->y, v->z);
}

void Vector::subtract(const Vector* v) {
    addXyz(-v->x, -v->y, -v->z);
}
