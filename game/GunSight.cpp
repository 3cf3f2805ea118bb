#include "game/GunSight.h"

#include <algorithm>

GunSight::GunSight(int32_t arm) : m_arm(arm) {
    setSize(2 * arm + 3, 2 * arm + 3); // the outline takes a pixel beyond each arm
}

void GunSight::centreAt(int32_t x, int32_t y) {
    setOffsetPixels(x - m_arm - 1, y - m_arm - 1);
}

void GunSight::draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1) {
    const int32_t cx = m_left + m_arm + 1, cy = m_top + m_arm + 1;
    const int32_t gap = std::max(1, m_arm / 3); // the open centre leaves the target in view
    // One bar [a0, a1) x [b0, b1), clipped to the rectangle being drawn.
    auto bar = [&](int32_t a0, int32_t b0, int32_t a1, int32_t b1, uint32_t colour) {
        fillRect(target, w, h, std::max(a0, x0), std::max(b0, y0), std::min(a1, x1), std::min(b1, y1), colour,
                 255);
    };
    const int32_t a = m_arm;
    // The outline first: each arm widened by a pixel all round.
    bar(cx - a - 1, cy - 1, cx - gap + 1, cy + 2, kOutline);
    bar(cx + gap, cy - 1, cx + a + 2, cy + 2, kOutline);
    bar(cx - 1, cy - a - 1, cx + 2, cy - gap + 1, kOutline);
    bar(cx - 1, cy + gap, cx + 2, cy + a + 2, kOutline);
    bar(cx - a, cy, cx - gap, cy + 1, kColour);
    bar(cx + gap + 1, cy, cx + a + 1, cy + 1, kColour);
    bar(cx, cy - a, cx + 1, cy - gap, kColour);
    bar(cx, cy + gap + 1, cx + 1, cy + a + 1, kColour);
}
