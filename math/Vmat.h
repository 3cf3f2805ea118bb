#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/V.h"

class String;
class Vector;

// A 4x4 fixed-point transform stored row by row (m0 m1 m2 m3 is row 0). Points are
// row vectors multiplied on the left, [x y z 1] x M: the upper-left 3x3 block is
// rotation and scale, row 3 (m12 m13 m14) the translation. The last column
// (m3 m7 m11 m15) is never read by the transforms and stays 0, 0, 0, 1.0 in every
// matrix the engine builds. A new Vmat is the identity.
//
// The product this := this x N means "first this transform, then N", so
// setIdentity(); rotateY(a); translate(x, y, z) turns about the local origin and
// then moves. Vector arguments may be the same object as the output.
class Vmat : public V {
public:
    Vmat() = default;

    // The wrapping sum of the twelve entries outside the last column; used to
    // notice that a transform changed.
    virtual int32_t checksum();
    // this := this x N, N given row by row. Each entry is the four-term sum of raw
    // products in 64 bits shifted right by 15 once, low 32 bits kept; all sixteen
    // are computed from the old entries.
    virtual void mulEntries(fixed n0, fixed n1, fixed n2, fixed n3, fixed n4, fixed n5, fixed n6, fixed n7,
                            fixed n8, fixed n9, fixed n10, fixed n11, fixed n12, fixed n13, fixed n14,
                            fixed n15);
    // setEntries with the identity.
    virtual void setIdentity();
    // mulEntries with n's entries (n may be this).
    virtual void mul(const Vmat* n);
    // Debug dump to standard output: the label and a line feed (flushed), then a
    // space and the integer part of each entry in order, with no final line feed.
    virtual void print(const String* label);
    // out := in x R (R the 3x3 block), each product a separate fmul; no translation.
    virtual void rotateVector(Vector* out, const Vector* in);
    // rotateVector(v, v).
    virtual void rotateVectorInPlace(Vector* v);
    // out := in x R-transposed (world to local for a pure rotation).
    virtual void unrotateVector(Vector* out, const Vector* in);
    // Rotations about the axes by the table sine and cosine; nothing for angle 0.
    virtual void rotateX(angle a);
    virtual void rotateY(angle a);
    virtual void rotateZ(angle a);
    // Uniform scale of the 3x3 block (m15 keeps 1.0); nothing for k = 1.0.
    virtual void scale(fixed k);
    // setEntries with n's entries.
    virtual void copyFrom(const Vmat* n);
    // Stores the sixteen entries in order.
    virtual void setEntries(fixed n0, fixed n1, fixed n2, fixed n3, fixed n4, fixed n5, fixed n6, fixed n7,
                            fixed n8, fixed n9, fixed n10, fixed n11, fixed n12, fixed n13, fixed n14,
                            fixed n15);
    // Takes n's 3x3 block; this matrix keeps its own last column and translation row.
    virtual void copyRotation(const Vmat* n);
    // Moves by (x, y, z) after this transform; nothing when all three are 0.
    virtual void translate(fixed x, fixed y, fixed z);
    // out := [in 1] x M, each product a separate fmul.
    virtual void transformPoint(Vector* out, const Vector* in);
    // transformPoint(v, v).
    virtual void transformPointInPlace(Vector* v);

    fixed m0 = kFixedOne;
    fixed m1 = 0;
    fixed m2 = 0;
    fixed m3 = 0;
    fixed m4 = 0;
    fixed m5 = kFixedOne;
    fixed m6 = 0;
    fixed m7 = 0;
    fixed m8 = 0;
    fixed m9 = 0;
    fixed m10 = kFixedOne;
    fixed m11 = 0;
    fixed m12 = 0;
    fixed m13 = 0;
    fixed m14 = 0;
    fixed m15 = kFixedOne;
};
