/*
 * Runs one game from its options to its exit status, with the window on the calling thread and the
 * application on a second one. Replay data is read first and overrides options, the options then
 * override the settings file, and the result sizes the window and the game. While the game runs,
 * input flows from the event loop to the session's input, and frames come back through the display
 * as paint events. The game thread ends the loop by setting the done flag; only after it is joined
 * are the application and the display released and the session's outputs finished.
 */
#include "shell/sdl/DesktopShell.h"

#include <SDL.h>

#include <algorithm>

#include "game/App.h"
#include "runtime/Clock.h"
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

DesktopShell::~DesktopShell() {
    // Runs before the members are destroyed, so the clock no longer refers to the session's driver
    // when m_session goes, even if stopGame was not reached.
    setClockDriver(nullptr);
}

int DesktopShell::run() {
    prepareSession();
    DesktopWindow window; // SDL and everything made with it go with it, on every way out
    if (!window.start()) return 2;
    loadSettings();
    const int32_t scale = scaleForScreen(m_config.scale, m_config.width, m_config.height);
    if (!window.open(m_config.width * scale, m_config.height * scale, m_config.fullscreen)) return 2;
    window.openControllers();
    startGame(window, scale);
    runEvents(window);
    stopGame();
    return finishSession();
}

void DesktopShell::prepareSession() {
    SessionOptions& session = m_options.session;
    std::string why;
    if (!session.replayPath.empty()) {
        if (!loadReplay(session.replayPath, m_replayHeader, m_replayEvents, why))
            fatalProblem(2, "replay", session.replayPath.c_str(), why.c_str());
        why = replayRefusal(session.replayPath, m_replayHeader, m_options.dataFolder, session.force);
        if (!why.empty()) fatalProblem(2, "replay", session.replayPath.c_str(), why.c_str());
        // The replay's values go in as if given on the command line, so loadSettings lets them win
        // over the settings file. autoSize is 0 rather than -1, which forces it off instead of
        // leaving the choice to the file.
        m_options.width = m_replayHeader.width;
        m_options.height = m_replayHeader.height;
        m_options.autoSize = 0;
        m_options.deviceName = m_replayHeader.deviceName;
        m_options.mute = m_replayHeader.mute;
    }
    std::string path;
    if (!m_hashes.open(session.checkPath, session.frameHashesPath, path, why))
        fatalProblem(2, "frame hashes", path.c_str(), why.c_str());
}

void DesktopShell::startSession() {
    const SessionOptions& session = m_options.session;
    ReplayHeader header;
    if (!session.recordPath.empty())
        header = recordingHeader(m_options.dataFolder, platformTickCount(), m_gameW, m_gameH,
                                 m_options.deviceName.c_str(), m_options.mute, m_assists);
    std::string why;
    if (!m_session.start(session, m_app->input(), std::move(m_replayEvents), header, true, m_hashes.active(),
                         why))
        fatalProblem(2, "replay", session.recordPath.c_str(), why.c_str());
    m_input = &m_session.input();
    if (!m_hashes.active()) return;
    m_display->keepScreen();
    // Runs on the game thread, which alone counts m_frames while it lives; finishSession reads the
    // count after the join, so it needs no lock. A false result asks the game to stop.
    m_session.setFrameHook([this] {
        if (!m_hashes.frame(++m_frames, m_display->screenHash(), m_options.session.replayPath))
            m_app->input().stop();
    });
}

int DesktopShell::finishSession() {
    const int frames = m_hashes.finish(m_frames, m_options.session.replayPath);
    const int session = m_session.finish(m_options.session);
    m_replayFolder.reset();
    // Both outputs are finished before the results are compared, so a failure in one does not skip
    // the other. The higher status wins: 0 and 2 give 2.
    return std::max(frames, session);
}

void DesktopShell::loadSettings() {
    const bool defaultPath = m_options.configPath.empty();
    const std::string path = defaultPath ? DesktopConfig::defaultPath() : m_options.configPath;
    std::vector<std::string> problems;
    std::string whyNot;
    // The last argument allows missing folders to be made, so that happens only for the default
    // path.
    if (!m_config.load(path, m_keys, problems, whyNot, defaultPath))
        reportProblem("settings", path.c_str(), (whyNot + "; using the defaults").c_str());
    for (const std::string& p : problems) reportProblem("settings", p.c_str(), "line ignored");
    // An explicit size turns autoSize off, yet the autoSize option is applied afterwards and can
    // turn it on again. For switches and scale, -1 means not given, because 0 is a valid choice.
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
    if (m_options.session.replayPath.empty()) {
        useSavedStateFolder(m_options.dataInstalled ? std::string() : m_options.dataFolder);
    } else {
        m_replayFolder = std::make_unique<ReplaySaveFolder>();
        std::string why;
        if (!m_replayFolder->make(m_replayHeader, why))
            fatalProblem(2, "replay", m_options.session.replayPath.c_str(), why.c_str());
    }
    m_display = new SdlDisplay(m_options.deviceName.c_str(), m_options.mute);
    m_gameW = m_config.width;
    m_gameH = m_config.height;
    if (m_config.autoSize) {
        int32_t ww = 0, wh = 0;
        window.size(ww, wh);
        // The window may have opened at another size than requested, for instance full screen, so
        // its real size is divided: 1000 x 700 at scale 2 gives a game of 500 x 350.
        m_gameW = ww / scale;
        m_gameH = wh / scale;
    }
    m_assists = m_options.session.replayPath.empty()
                    ? m_config.assistsInForce().bits() & ~m_options.assistsOff
                    : m_replayHeader.optionBits;
    theApp = new App();
    m_app = theApp.get();
    // The session takes the clock before the game first reads it (its frame pacing starts at setShell).
    startSession();
    m_app->setShell(m_display.get());
    m_app->setAssists(Assists::fromBits(m_assists));
    const int32_t threads = m_options.threads > 0 ? m_options.threads : m_config.threads;
    m_app->setRenderThreads(threads > 0 ? threads : defaultRenderThreads());
    m_app->input().resize(m_gameW, m_gameH);
    m_gameDoneEvent = SDL_RegisterEvents(1);
    // Started last, so the input, size, assists and render threads are in place before the game
    // runs.
    m_game = std::thread([this] {
        m_app->run();
        // Set before the event is pushed, so the loop sees it as soon as the event wakes it.
        // DesktopInput answers this event type with Nothing.
        m_gameDone = true;
        SDL_Event e{};
        e.type = m_gameDoneEvent;
        SDL_PushEvent(&e);
    });
}

void DesktopShell::runEvents(DesktopWindow& window) {
    // Zero tells DesktopInput not to resize the game, so with autoSize on, a scale setting of 0 is
    // passed as 1.
    const int32_t autoSizeScale = m_config.autoSize ? (m_config.scale > 0 ? m_config.scale : 1) : 0;
    // A tap before the first frame maps onto the game's size at the start.
    DesktopInput input(
        m_keys, *m_input,
        [&](int32_t wx, int32_t wy, int32_t& gx, int32_t& gy) {
            window.toGame(wx, wy, m_frameW > 0 ? m_frameW : m_gameW, m_frameH > 0 ? m_frameH : m_gameH, gx,
                          gy);
        },
        autoSizeScale);
    while (!m_gameDone) {
        SDL_Event e;
        // The 50 ms limit makes the loop look at m_gameDone again even when no event arrives, for
        // instance if the game thread's push failed.
        if (!SDL_WaitEventTimeout(&e, 50)) continue;
        if (e.type == SdlDisplay::paintEventType()) {
            // Only a successful take replaces the frame; m_frame then stays here so that later
            // exposures and full screen switches can draw it again without the game.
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
    // Must come before the join: the event loop has ended and takes no more paints, so a game
    // thread still waiting on one could keep the join from returning.
    m_display->releasePaints();
    m_game.join();
    setClockDriver(nullptr);
    m_app->destroyTree();
    m_app = nullptr;
    // m_app only borrows what theApp owns, so it is cleared first. The display goes after the App,
    // which was handed a plain pointer to it in setShell.
    theApp = nullptr;
    m_display = nullptr;
}
