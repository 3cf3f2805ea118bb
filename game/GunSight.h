#pragma once
#include <cstdint>

#include "scene/Vsprite.h"

// The gun sight: a small cross with an open centre, drawn in opaque pixels
// whose depth byte reads as far away (so it hides nothing from the game's
// visibility test). Its arms are `arm` pixels long and its box is square,
// 2 x arm + 3 pixels a side with the outline; place it with centreAt and it is
// redrawn only when it moves.
class GunSight : public Vsprite {
public:
    explicit GunSight(int32_t arm);

    int32_t arm() const { return m_arm; }
    // Puts the centre of the cross on pixel (x, y).
    void centreAt(int32_t x, int32_t y);
    void draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) override;

    // The cross's colour and that of its one-pixel outline.
    static constexpr uint32_t kColour = 0xFFFFE040u;
    static constexpr uint32_t kOutline = 0xFF000000u;

private:
    int32_t m_arm = 4;
};
