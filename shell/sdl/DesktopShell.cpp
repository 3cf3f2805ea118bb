#include "shell/sdl/DesktopShell.h"

#include <SDL.h>

#include "game/App.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "shell/core/RenderThreads.h"
#include "shell/core/SavedStateFolder.h"
#include "shell/sdl/DesktopInput.h"
#include "shell/sdl/DesktopWindow.h"
#include "shell/sdl/SdlDisplay.h"
#include "shell/sdl/WindowMode.h"

DesktopShell::DesktopShell(DesktopOptions options)
    : m_options(std::move(options)), m_keys(m_options.qwerty) {}

DesktopShell::~DesktopShell() = default;

int DesktopShell::run() {
    DesktopWindow window; // SDL and everything made with it go with it, on every way out
    if (!window.start()) return 2;
    loadSettings();
    const int32_t scale = scaleForScreen(m_config.scale, m_config.width, m_config.height);
    if (!window.open(m_config.width * scale, m_config.height * scale, m_config.fullscreen)) return 2;
    window.openControllers();
    startGame(window, scale);
    runEvents(window);
    stopGame();
    return 0;
}

void DesktopShell::loadSettings() {
    const bool defaultPath = m_options.configPath.empty();
    const std::string path = defaultPath ? DesktopConfig::defaultPath() : m_options.configPath;
    std::vector<std::string> problems;
    std::string whyNot;
    if (!m_config.load(path, m_keys, problems, whyNot, defaultPath))
        reportProblem("settings", path.c_str(), (whyNot + "; using the defaults").c_str());
    for (const std::string& p : problems) reportProblem("settings", p.c_str(), "line ignored");
    if (m_options.width > 0) {
        m_config.width = m_options.width;
        m_config.height = m_options.height;
        m_config.autoSize = false;
    }
    if (m_options.autoSize >= 0) m_config.autoSize = m_options.autoSize != 0;
    if (m_options.scale >= 0) m_config.scale = m_options.scale;
    if (m_options.fullscreen >= 0) m_config.fullscreen = m_options.fullscreen != 0;
}

void DesktopShell::startGame(DesktopWindow& window, int32_t scale) {
    setProgramFolder(m_options.dataFolder.c_str());
    useSavedStateFolder(m_options.dataInstalled ? std::string() : m_options.dataFolder);
    m_display = new SdlDisplay(m_options.deviceName.c_str(), m_options.mute);
    theApp = new App();
    m_app = theApp.get();
    m_app->setShell(m_display.get());
    const int32_t threads = m_options.threads > 0 ? m_options.threads : m_config.threads;
    m_app->setRenderThreads(threads > 0 ? threads : defaultRenderThreads());
    m_gameW = m_config.width;
    m_gameH = m_config.height;
    if (m_config.autoSize) {
        int32_t ww = 0, wh = 0;
        window.size(ww, wh);
        m_gameW = ww / scale;
        m_gameH = wh / scale;
    }
    m_app->input().resize(m_gameW, m_gameH);
    m_gameDoneEvent = SDL_RegisterEvents(1);
    m_game = std::thread([this] {
        m_app->run();
        m_gameDone = true;
        SDL_Event e{};
        e.type = m_gameDoneEvent;
        SDL_PushEvent(&e);
    });
}

void DesktopShell::runEvents(DesktopWindow& window) {
    const int32_t autoSizeScale = m_config.autoSize ? (m_config.scale > 0 ? m_config.scale : 1) : 0;
    // A tap before the first frame maps onto the game's size at the start.
    DesktopInput input(
        m_keys, m_app->input(),
        [&](int32_t wx, int32_t wy, int32_t& gx, int32_t& gy) {
            window.toGame(wx, wy, m_frameW > 0 ? m_frameW : m_gameW, m_frameH > 0 ? m_frameH : m_gameH, gx,
                          gy);
        },
        autoSizeScale);
    while (!m_gameDone) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 50)) continue;
        if (e.type == SdlDisplay::paintEventType()) {
            if (m_display->takePaint(m_frame, m_frameW, m_frameH)) present(window);
            continue;
        }
        if (e.type == SDL_CONTROLLERDEVICEADDED) {
            window.openController(e.cdevice.which);
            continue;
        }
        switch (input.handle(e)) {
        case DesktopInput::Reply::ToggleFullscreen:
            window.toggleFullscreen();
            window.clear();
            present(window);
            break;
        case DesktopInput::Reply::Present:
            present(window);
            break;
        case DesktopInput::Reply::Nothing:
            break;
        }
    }
}

void DesktopShell::present(DesktopWindow& window) {
    window.present(m_frame, m_frameW, m_frameH);
}

void DesktopShell::stopGame() {
    m_display->releasePaints();
    m_game.join();
    m_app->destroyTree();
    m_app = nullptr;
    theApp = nullptr;
    m_display = nullptr;
}
