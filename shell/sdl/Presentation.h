#pragma once
#include <cstdint>

// Where the game's frame goes in the window: scaled by a whole number (the
// largest that fits, at least 1) and centred, with black bars around it.
struct PresentRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t scale = 1;
};

PresentRect presentRect(int32_t windowW, int32_t windowH, int32_t gameW, int32_t gameH);

// The game pixel under a window pixel, clamped into the game's frame.
void windowToGame(const PresentRect& r, int32_t gameW, int32_t gameH, int32_t wx, int32_t wy, int32_t& gx,
                  int32_t& gy);
