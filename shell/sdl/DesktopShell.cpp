#include "shell/sdl/DesktopShell.h"

#include <SDL.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "game/App.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "shell/core/RenderThreads.h"
#include "shell/core/SavedStateFolder.h"
#include "shell/sdl/Presentation.h"
#include "shell/sdl/SdlDisplay.h"
#include "shell/sdl/WindowIcon.h"
#include "shell/sdl/WindowMode.h"

int DesktopShell::run() {
    KeyMap keys(m_options.qwerty);
    DesktopConfig config;
    std::vector<std::string> problems;
    std::string configPath =
        m_options.configPath.empty() ? DesktopConfig::defaultPath() : m_options.configPath;

    bool initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
    // Without a display SDL falls back to drivers that show nothing; only take
    // them when asked for by name (SDL_VIDEODRIVER).
    const char* driver = initialised ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!initialised || (invisible && !(asked && *asked))) {
        std::string why = std::string(initialised ? "no window system found" : SDL_GetError()) +
                          " (run it headless instead: korvane --headless --help)";
        reportProblem("no display to open a window on", nullptr, why.c_str());
        if (initialised) SDL_Quit();
        return 2;
    }
    std::string whyNot;
    if (!config.load(configPath, keys, problems, whyNot, m_options.configPath.empty()))
        reportProblem("settings", configPath.c_str(), (whyNot + "; using the defaults").c_str());
    for (const std::string& p : problems) reportProblem("settings", p.c_str(), "line ignored");
    if (m_options.width > 0) {
        config.width = m_options.width;
        config.height = m_options.height;
        config.autoSize = false;
    }
    if (m_options.autoSize >= 0) config.autoSize = m_options.autoSize != 0;
    if (m_options.scale >= 0) config.scale = m_options.scale;
    if (m_options.fullscreen >= 0) config.fullscreen = m_options.fullscreen != 0;

    int32_t gameW = config.width, gameH = config.height;
    int32_t scale = scaleForScreen(config.scale, gameW, gameH);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_Window* window =
        SDL_CreateWindow("Korvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, gameW * scale,
                         gameH * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        reportProblem("cannot open a window", nullptr, SDL_GetError());
        SDL_Quit();
        return 2;
    }
    setWindowIcon(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        reportProblem("cannot draw into the window", nullptr, SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 2;
    }
    // After the renderer, which may make the window anew.
    FullscreenSwitch fullscreen;
    if (config.fullscreen) fullscreen.set(window, true);
    // The first picture after a size change can go to the drawable's old size;
    // a cleared one takes that place.
    auto clearWindow = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    };
    clearWindow();
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);

    setProgramFolder(m_options.dataFolder.c_str());
    useSavedStateFolder(m_options.dataInstalled ? std::string() : m_options.dataFolder);
    Ref<SdlDisplay> display(new SdlDisplay(m_options.deviceName.c_str(), m_options.mute));
    theApp = new App();
    App* app = theApp.get();
    app->setShell(display.get());
    const int32_t threads = m_options.threads > 0 ? m_options.threads : config.threads;
    app->setRenderThreads(threads > 0 ? threads : defaultRenderThreads());
    if (config.autoSize) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        gameW = ww / scale;
        gameH = wh / scale;
    }
    app->setSize(gameW, gameH);

    std::atomic<bool> gameDone{false};
    const uint32_t quitEvent = SDL_RegisterEvents(1);
    std::thread game([&] {
        app->run();
        gameDone = true;
        SDL_Event e{};
        e.type = quitEvent;
        SDL_PushEvent(&e);
    });

    SDL_Texture* texture = nullptr;
    int32_t textureW = 0, textureH = 0;
    std::vector<uint32_t> frame;
    int32_t frameW = 0, frameH = 0;
    bool dropText = false; // the text a mapped key also types is not a key of its own
    auto present = [&] {
        if (frame.empty()) return;
        if (!texture || textureW != frameW || textureH != frameH) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        frameW, frameH);
            textureW = frameW;
            textureH = frameH;
        }
        SDL_UpdateTexture(texture, nullptr, frame.data(), frameW * 4);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        PresentRect r = presentRect(ow, oh, frameW, frameH);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
    };
    auto toGame = [&](int32_t wx, int32_t wy, int32_t& gx, int32_t& gy) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        // Window coordinates to drawable pixels (they differ on high-density screens).
        if (ww > 0 && wh > 0) {
            wx = wx * ow / ww;
            wy = wy * oh / wh;
        }
        int32_t w = frameW > 0 ? frameW : gameW, h = frameH > 0 ? frameH : gameH;
        windowToGame(presentRect(ow, oh, w, h), w, h, wx, wy, gx, gy);
    };

    bool quitting = false;
    while (!gameDone) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 50)) continue;
        if (e.type == SdlDisplay::paintEventType()) {
            if (display->takePaint(frame, frameW, frameH)) present();
            continue;
        }
        switch (e.type) {
        case SDL_QUIT:
            if (!quitting) {
                quitting = true;
                app->m_stopped = 1;
            }
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode key = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
                if (!e.key.repeat) {
                    fullscreen.toggle(window);
                    clearWindow();
                    present();
                }
                dropText = true;
                break;
            }
            int32_t code = keys.codeForKey(key);
            dropText = code > 0;
            if (code > 0) {
                // A key from the keyboard is not a stylus tap.
                app->tapX = 0;
                app->tapY = 0;
                app->keyDown(code);
            }
            break;
        }
        case SDL_KEYUP: {
            int32_t code = keys.codeForKey(e.key.keysym.sym);
            if (code > 0) app->keyUp(code);
            break;
        }
        case SDL_TEXTINPUT: {
            if (dropText) {
                dropText = false;
                break;
            }
            const char* t = e.text.text;
            if (t[0] && !t[1]) { // one 8-bit character, as the handheld's character message
                char typed = t[0];
                // Menu items answer to their capital first letter; a desktop player
                // types it without shift.
                if (typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
                int32_t c = static_cast<signed char>(typed);
                app->keyDown(c);
                app->keyUp(c);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
                int32_t gx = 0, gy = 0;
                toGame(e.button.x, e.button.y, gx, gy);
                app->tapX = gx;
                app->tapY = gy;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    app->keyDown(5);
                else
                    app->keyUp(5);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            int32_t code = keys.codeForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
            if (code > 0) {
                if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                    app->tapX = 0;
                    app->tapY = 0;
                    app->keyDown(code);
                } else {
                    app->keyUp(code);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // As on the handheld, leaving the game opens its panel or menu.
                app->keyDown(6);
                app->keyUp(6);
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (config.autoSize && e.window.data1 > 0 && e.window.data2 > 0) {
                    int32_t s = config.scale > 0 ? config.scale : 1;
                    int32_t w = e.window.data1 / s, h = e.window.data2 / s;
                    if (w >= 64 && h >= 64) app->setSize(w, h);
                }
                present();
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                present();
            }
            break;
        default:
            break;
        }
    }
    display->releasePaints();
    game.join();
    if (texture) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    app->destroyTree();
    theApp = nullptr;
    SDL_Quit();
    return 0;
}
