/*
 * Wraps SDL's start-up, window and renderer, and draws the game's frames through one streaming
 * texture. start must succeed before open, and open before anything that draws or measures.
 * present and toGame work out the same rectangle from the drawable's size and the frame's size,
 * which keeps a click on the pixel the player sees. Sizes are asked from SDL at each call, so a
 * resized window needs no bookkeeping here.
 */
#include "shell/sdl/DesktopWindow.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/Diagnostics.h"
#include "shell/sdl/Presentation.h"
#include "shell/sdl/WindowIcon.h"

DesktopWindow::~DesktopWindow() {
    // Each handle is tested because start or open may have given up halfway, leaving the later
    // ones null.
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_started) SDL_Quit();
}

bool DesktopWindow::start() {
    m_started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
    // Without a display SDL falls back to drivers that show nothing; those are
    // only taken when asked for by name.
    const char* driver = m_started ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // Giving up because of an invisible driver leaves m_started true, so the destructor still
    // shuts SDL down.
    if (m_started && !(invisible && !(asked && *asked))) return true;
    const std::string why = std::string(m_started ? "no window system found" : SDL_GetError()) +
                            " (run it headless instead: korvane --headless --help)";
    reportProblem("no display to open a window on", nullptr, why.c_str());
    return false;
}

bool DesktopWindow::open(int32_t w, int32_t h, bool fullscreen) {
    // SDL reads this hint when a texture is created, so it has to be set before present makes the
    // first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    m_window = SDL_CreateWindow("Korvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        reportProblem("cannot open a window", nullptr, SDL_GetError());
        return false;
    }
    setWindowIcon(m_window);
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        reportProblem("cannot draw into the window", nullptr, SDL_GetError());
        return false;
    }
    // After the renderer, which may make the window anew.
    if (fullscreen) m_fullscreen.set(m_window, true);
    clear();
    return true;
}

void DesktopWindow::openControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
}

void DesktopWindow::openController(int32_t index) {
    SDL_GameControllerOpen(index);
}

void DesktopWindow::size(int32_t& w, int32_t& h) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    w = ww;
    h = wh;
}

void DesktopWindow::present(const std::vector<uint32_t>& frame, int32_t w, int32_t h) {
    if (frame.empty()) return;
    // The texture is kept while the frame size stays the same and made anew when it changes, since
    // a texture's size is fixed at creation.
    if (!m_texture || m_textureW != w || m_textureH != h) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        m_textureW = w;
        m_textureH = h;
    }
    // The pitch is in bytes, 4 to a pixel: a frame 240 wide has rows of 960. The vector must hold
    // at least w * h pixels, as SDL reads that many.
    SDL_UpdateTexture(m_texture, nullptr, frame.data(), w * 4);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    const PresentRect r = presentRect(ow, oh, w, h);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    // Clears the whole drawable each time, because the frame may not cover it and the contents
    // after a present are not kept reliably.
    SDL_RenderClear(m_renderer);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &dst);
    SDL_RenderPresent(m_renderer);
}

void DesktopWindow::clear() {
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderPresent(m_renderer);
}

void DesktopWindow::toggleFullscreen() {
    m_fullscreen.toggle(m_window);
}

void DesktopWindow::toGame(int32_t wx, int32_t wy, int32_t w, int32_t h, int32_t& gx, int32_t& gy) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GetRendererOutputSize(m_renderer, &ow, &oh);
    if (ww > 0 && wh > 0) {
        // Multiplying first keeps the fraction: with a window 480 wide and a drawable 720 wide,
        // 101 becomes 151, while dividing first would leave 101. The test above avoids dividing by
        // a zero window size.
        wx = wx * ow / ww;
        wy = wy * oh / wh;
    }
    windowToGame(presentRect(ow, oh, w, h), w, h, wx, wy, gx, gy);
}
