/*
 * Picks the window's scale and switches full screen. The scale functions compare the game's size
 * with the usable area of display 0, while FullscreenSwitch records the windowed place and size
 * when it goes on and restores them when it goes off.
 */
#include "shell/sdl/WindowMode.h"

#include <SDL.h>
#include <string>

#include "runtime/Diagnostics.h"

int32_t fittingScale(int32_t gameW, int32_t gameH) {
    SDL_Rect bounds{0, 0, 1920, 1080};
    SDL_GetDisplayUsableBounds(0, &bounds);
    // A 240x320 game on 1920x1080 gives 3 by height and 8 by width, so 3. Both game sizes must be
    // nonzero.
    int32_t s = bounds.h / gameH;
    if (bounds.w / gameW < s) s = bounds.w / gameW;
    return s < 1 ? 1 : s;
}

int32_t scaleForScreen(int32_t asked, int32_t gameW, int32_t gameH) {
    int32_t fits = fittingScale(gameW, gameH);
    if (asked <= 0) return fits;
    if (asked <= fits) return asked;
    std::string why = "a " + std::to_string(gameW * asked) + "x" + std::to_string(gameH * asked) +
                      " window does not fit the screen; using scale " + std::to_string(fits);
    reportProblem("window scale", std::to_string(asked).c_str(), why.c_str());
    return fits;
}

namespace {
// Lets the X server take a move or resize before the next is asked for: without
// a window manager SDL asks for the next at once, and an unmapped window takes none.
void settle() {
    // About 100 ms in all, so the four calls made when going full screen hold up the caller for
    // some 400 ms.
    for (int i = 0; i < 10; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}
} // namespace

bool FullscreenSwitch::isOn(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void FullscreenSwitch::set(SDL_Window* window, bool on) {
    // Without this, a second "on" would save the full-screen size over the windowed one.
    if (on == isOn(window)) return;
    if (on) {
        SDL_GetWindowPosition(window, &m_x, &m_y);
        SDL_GetWindowSize(window, &m_w, &m_h);
        m_saved = true;
        SDL_Rect screen{0, 0, 0, 0};
        int index = SDL_GetWindowDisplayIndex(window);
        // If the screen's bounds are unknown, SDL's own switch is still tried.
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &screen) == 0 && screen.w > 0 && screen.h > 0) {
            settle();
            SDL_SetWindowPosition(window, screen.x, screen.y);
            settle();
            SDL_SetWindowSize(window, screen.w, screen.h);
            settle();
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        settle();
    } else {
        SDL_SetWindowFullscreen(window, 0);
        if (m_saved) {
            SDL_SetWindowSize(window, m_w, m_h);
            SDL_SetWindowPosition(window, m_x, m_y);
        }
    }
}
