#pragma once
#include <cstdint>
#include <vector>

#include "shell/sdl/WindowMode.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// SDL and the window of one run of the window game: SDL's start-up, the window
// with its icon and renderer, the texture the frames go through, and the game
// controllers. It is the one owner of all of them: the destructor releases what
// was made, in reverse order (texture, renderer, window, then SDL, which closes
// the controllers), on every way out of the run.
class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Starts SDL's video, events and controllers. False, after one line on
    // stderr, when there is no display to open a window on: SDL cannot start, or
    // finds only a driver that shows nothing (offscreen, dummy) and
    // SDL_VIDEODRIVER did not ask for it by name.
    bool start();
    // Opens the resizable window "Korvane" of w x h pixels, centred, with the
    // game's icon, a renderer (accelerated, else software) and nearest-neighbour
    // scaling; full screen when asked; then cleared. False, after one line on
    // stderr, when the window or its renderer cannot be made.
    bool open(int32_t w, int32_t h, bool fullscreen);
    // Opens every game controller attached now.
    void openControllers();
    // Opens the controller attached as joystick `index` (one plugged in later).
    void openController(int32_t index);

    // The window's size in window coordinates.
    void size(int32_t& w, int32_t& h) const;
    // Shows a frame of w x h pixels (0xAARRGGBB, opaque) scaled by a whole number
    // and centred on black (presentRect); nothing for an empty frame.
    void present(const std::vector<uint32_t>& frame, int32_t w, int32_t h);
    // Paints the whole window black. The first picture after a size change can go
    // to the drawable's old size; a cleared one takes that place.
    void clear();
    // Switches full screen on or off (FullscreenSwitch).
    void toggleFullscreen();
    // The game pixel (gx, gy) under the window point (wx, wy), for a frame of
    // w x h pixels shown as present shows it (window coordinates are first turned
    // into drawable pixels, which differ on high-density screens).
    void toGame(int32_t wx, int32_t wy, int32_t w, int32_t h, int32_t& gx, int32_t& gy) const;

private:
    bool m_started = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int32_t m_textureW = 0, m_textureH = 0;
    FullscreenSwitch m_fullscreen;
};
