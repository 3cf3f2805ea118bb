#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/V.h"
#include "runtime/CountedArray.h"

// A decoded picture: width x height picture pixel words, row-major.
//
// A picture pixel word holds the colour 0xRRGGBB in bits 0-23 (for the
// translucent blend modes already multiplied by the mode's source fraction), in
// bits 24-28 the run count (how many further pixels, after this one, share its
// blend mode, at most 31) and in bits 29-31 the blend mode: 0 transparent, 1-6
// covering m/8 of the background, 7 opaque.
class Vpicture : public V {
public:
    // Draws the half-open screen rectangle [x0, x1) x [y0, y1) of the picture into
    // `frame` (stride pixels a row; frameHeight is not used). The caller has
    // already cut the rectangle to the picture's screen area. px, py: screen
    // position of the picture's top-left corner (fixed); scale: 0x8000 is one
    // picture pixel per screen pixel; depth: whole units, above 255 taken as 255,
    // negative passes every test and stores its low 8 bits; fade: 0x8000 is none.
    // An opaque picture at scale and fade 0x8000 is copied row by row, top bytes
    // included, with no depth test. Returns 1 when scale is 0 (nothing drawn), else 0.
    // A picture without pixels draws nothing, and a source pixel that would lie
    // outside the picture, or a destination outside the frame, is left undrawn.
    virtual int32_t draw(const IntArray& frame, int32_t stride, int32_t frameHeight, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1, fixed px, fixed py, fixed scale, int32_t depth, fixed fade);

    // The same drawing, written pixel by pixel as plainly as possible: the
    // reference that `draw` is tested against.
    int32_t drawReference(const IntArray& frame, int32_t stride, int32_t frameHeight, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1, fixed px, fixed py, fixed scale, int32_t depth, fixed fade);

    uint8_t opaque = 0; // every pixel is mode 7: the fast copy path applies
    IntArray pixels;    // empty until decoded, and again after the cache purge took them
    uint8_t kind = 0;   // 'j' or 'r' (an opaque raw entry is stored as 'r')
    uint8_t used = 0;   // second-chance mark of the cache purge
    int16_t width = 0;
    int16_t height = 0;
    int16_t anchorX = 0; // the point a scene node places at its position
    int16_t anchorY = 0;
};

// Colour fractions formed from shifted-and-masked parts, as the pictures store them.
inline uint32_t colourEighth(uint32_t c) {
    return (c >> 3) & 0x1F1F1F;
}
inline uint32_t colourQuarter(uint32_t c) {
    return (c >> 2) & 0x3F3F3F;
}
inline uint32_t colourHalf(uint32_t c) {
    return (c >> 1) & 0x7F7F7F;
}

// Colour times m/8 for m = 1-6, formed from those parts (3/8 = 1/4 + 1/8 and so
// on); any other m gives the colour unchanged.
inline uint32_t colourEighths(uint32_t c, int32_t m) {
    switch (m) {
    case 1:
        return colourEighth(c);
    case 2:
        return colourQuarter(c);
    case 3:
        return colourQuarter(c) + colourEighth(c);
    case 4:
        return colourHalf(c);
    case 5:
        return colourHalf(c) + colourEighth(c);
    case 6:
        return colourHalf(c) + colourQuarter(c);
    default:
        return c & 0xFFFFFF;
    }
}
