#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "runtime/Object.h"

// Base class of every engine class. Its own operations are the inverse
// trigonometry, which uses nothing of the object it is called on: any engine
// object at hand can answer them. atan2 and asinRatio go through the object's
// own (virtual) angleOf, and angleOf through its own asin.
class V : public Object {
public:
    // The angle -0x2000..+0x2000 whose table sine is s, by binary search in the
    // sine table; +-0x2000 for |s| >= 1.0. asin(32767) is 8160 (the table is flat at its top).
    virtual angle asin(fixed s);
    // The angle of the vector (c, s): angleOf(s, c, fhypot(s, c)).
    virtual angle atan2(fixed s, fixed c);
    // The angle whose sine is s / r, in the half turn c's sign selects; 0 when r is 0.
    virtual angle angleOf(fixed s, fixed c, fixed r);
    // The angle whose sine is s / r, -0x2000..+0x2000.
    virtual angle asinRatio(fixed s, fixed r);
    // finv(a).
    virtual fixed inverse(fixed a);
    // Logical shift right; 0 for n of 32 or more.
    virtual int32_t ushr(int32_t a, int32_t n);
};
