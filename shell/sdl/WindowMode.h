#pragma once
#include <cstdint>

struct SDL_Window;

// The window's size and full-screen mode.

// The largest whole scale at which a game of gameW x gameH pixels fits the
// first screen's usable area (1920 x 1080 when the screen cannot be asked); at least 1.
int32_t fittingScale(int32_t gameW, int32_t gameH);

// The scale asked for (0: the one that fits). A scale whose window would not
// fit the screen is lowered to fittingScale, and one line on stderr says so.
int32_t scaleForScreen(int32_t asked, int32_t gameW, int32_t gameH);

// Switches full screen on and off in the desktop's full-screen mode, the same
// with a window manager and without one. Without a window manager nothing would
// resize the window to the screen (the picture would be laid out for the screen
// but shown in the old window), so the window is first moved and sized to cover
// its screen itself, and given its old place and size back afterwards.
class FullscreenSwitch {
public:
    void set(SDL_Window* window, bool on);
    void toggle(SDL_Window* window) { set(window, !isOn(window)); }
    static bool isOn(SDL_Window* window);

private:
    bool m_saved = false;
    int m_x = 0, m_y = 0, m_w = 0, m_h = 0; // the window's place and size before full screen
};
