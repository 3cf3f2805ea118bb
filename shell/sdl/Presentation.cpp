/*
 * Fits the game's frame into the window and maps window positions back to game pixels with the
 * same rectangle.
 */
#include "shell/sdl/Presentation.h"

PresentRect presentRect(int32_t windowW, int32_t windowH, int32_t gameW, int32_t gameH) {
    PresentRect r;
    if (gameW <= 0 || gameH <= 0) return r;
    // A 240x320 game in a 1920x1080 window gives 8 and 3, so scale 3: 720x960 at (600, 60).
    int32_t sx = windowW / gameW, sy = windowH / gameH;
    r.scale = sx < sy ? sx : sy;
    if (r.scale < 1) r.scale = 1;
    r.w = gameW * r.scale;
    r.h = gameH * r.scale;
    r.x = (windowW - r.w) / 2;
    r.y = (windowH - r.h) / 2;
    return r;
}

void windowToGame(const PresentRect& r, int32_t gameW, int32_t gameH, int32_t wx, int32_t wy, int32_t& gx,
                  int32_t& gy) {
    int32_t s = r.scale < 1 ? 1 : r.scale;
    gx = (wx - r.x) / s;
    gy = (wy - r.y) / s;
    if (wx < r.x) gx = 0;
    if (wy < r.y) gy = 0;
    if (gx >= gameW) gx = gameW - 1;
    if (gy >= gameH) gy = gameH - 1;
    // Runs after the upper clamp so that an empty frame gives 0, not -1.
    if (gx < 0) gx = 0;
    if (gy < 0) gy = 0;
}
