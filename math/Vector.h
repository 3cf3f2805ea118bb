#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/V.h"

// The engine's three-component fixed-point vector: a small counted object that
// owners allocate once and update in place. Vector arguments are read-only
// unless named as the output, and may be the receiver itself: every operation
// reads all of its inputs before it writes. Each product of two components is an
// fmul. New vectors are (0, 0, 0).
class Vector : public V {
public:
    Vector() = default;
    Vector(fixed x, fixed y, fixed z) : x(x), y(y), z(z) {}

    // x += dx, y += dy, z += dz.
    virtual void addXyz(fixed dx, fixed dy, fixed dz);
    // addXyz(v.x, v.y, v.z).
    virtual void add(const Vector* v);
    // this := a x b, each product an fmul: x = b.z a.y - a.z b.y,
    // y = b.x a.z + (-a.x) b.z, z = a.x b.y - a.y b.x.
    virtual void setCross(const Vector* a, const Vector* b);
    // this := the unit vector along a x b, from the exact 64-bit cross product
    // scaled down to 31 bits, then normalize(); (0, 0, 0) for parallel or zero inputs.
    virtual void setNormal(const Vector* a, const Vector* b);
    // Each component := fdiv(component, k); k must not be 0.
    virtual void divide(fixed k);
    // The low 32 bits of dot64(v).
    virtual fixed dot(const Vector* v);
    // (x v.x + y v.y + z v.z) >> 15 with the raw products summed in 64 bits.
    virtual int64_t dot64(const Vector* v);
    // True when all three raw components are equal.
    virtual bool equals(const Vector* v);
    // (x x + y y + z z) >> 15 with the raw products summed in 64 bits.
    virtual int64_t lengthSquared64();
    // fsqrt(lengthSquared64()).
    virtual fixed length();
    // The largest magnitude plus a quarter (>> 2) of each of the other two.
    virtual fixed approxLength();
    // this += k v.
    virtual void addScaled(const Vector* v, fixed k);
    // Each component := fmul(component, k).
    virtual void scale(fixed k);
    // Each component := its negation.
    virtual void negate();
    // Divides by length() when it is above 1 raw unit, otherwise sets (0, 0, 0).
    virtual void normalize();
    // Does nothing (kept for its slot).
    virtual void ignore(Object* o);
    // x, y, z := v.x, v.y, v.z.
    virtual void copyFrom(const Vector* v);
    // addXyz(-v.x, -v.y, -v.z).
    virtual void subtract(const Vector* v);

    void setXyz(fixed nx, fixed ny, fixed nz) {
        x = nx;
        y = ny;
        z = nz;
    }
    // Each component shifted right arithmetically by 1.
    void halve() {
        x >>= 1;
        y >>= 1;
        z >>= 1;
    }
    // Integer components to fixed (each shifted left by 15, wrapping).
    void toFixed() { setXyz(::toFixed(x), ::toFixed(y), ::toFixed(z)); }
    // The approxLength estimate for three loose values.
    static fixed approxLength3(fixed a, fixed b, fixed c) {
        a = a < 0 ? -a : a;
        b = b < 0 ? -b : b;
        c = c < 0 ? -c : c;
        if (a >= b && a >= c) return a + (b >> 2) + (c >> 2);
        if (b >= c) return b + (a >> 2) + (c >> 2);
        return c + (a >> 2) + (b >> 2);
    }

    fixed x = 0;
    fixed y = 0;
    fixed z = 0;
};
