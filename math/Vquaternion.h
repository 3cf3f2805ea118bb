#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/V.h"

class Vector;
class Vmat;

// A rotation as a fixed-point quaternion (w the scalar part). A new Vquaternion
// is (1.0, 0, 0, 0), the identity. Every product is an fmul; arguments may be the
// receiver itself.
class Vquaternion : public V {
public:
    Vquaternion() = default;
    Vquaternion(fixed w, fixed x, fixed y, fixed z) : w(w), x(x), y(y), z(z) {}

    // Component-wise sum.
    virtual void add(const Vquaternion* q);
    // Writes the rotation into m's 3x3 block; m's other seven entries stay.
    virtual void toMatrix(Vmat* m);
    // this := q (0, v), the product with the pure quaternion of v (turns an
    // angular velocity into a change of orientation).
    virtual void setProduct(const Vquaternion* q, const Vector* v);
    // set(fmul(k, w), fmul(k, x), fmul(k, y), fmul(z, k)).
    virtual void scale(fixed k);
    // Scales by finv of the length; unchanged when the shifted sum of squares is 0.
    virtual void normalize();
    // Does nothing (kept for its slot).
    virtual void ignore(Object* o);
    // Stores the four components.
    virtual void set(fixed nw, fixed nx, fixed ny, fixed nz);
    // The rotation of the three half-angle table sines and cosines: b about the
    // x axis, c about the y axis, a about the z axis (the z-y-x composition).
    virtual void setEuler(angle a, angle b, angle c);

    fixed w = kFixedOne;
    fixed x = 0;
    fixed y = 0;
    fixed z = 0;
};
