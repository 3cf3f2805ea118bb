/*
 * Plays a whole game driven by its own sleeps. run checks the replay, script, folders and hash
 * files, switches to the virtual clock, makes the display and the App, lets the session take over
 * the clock and enters the game's loop. While that loop runs, onSleep does the work of each frame:
 * it moves the sound on, counts, hashes and dumps the frame, then delivers script input through
 * m_input, which leads to the session's input sink. When the loop ends, the hook and the clock
 * driver come off before the last picture, the sound and the session are finished.
 */
#include "shell/headless/HeadlessRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "game/App.h"
#include "math/Random.h"
#include "runtime/Clock.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "scene/RenderWorkers.h"
#include "shell/core/RenderThreads.h"
#include "shell/core/SavedStateFolder.h"

HeadlessGameDisplay::HeadlessGameDisplay(const std::string& audioOut, bool mute)
    : m_mute(mute), m_output(new HeadlessWaveOutput(audioOut)), m_mixer(new SoundMixer(m_output.get())) {}

HeadlessGameDisplay::~HeadlessGameDisplay() {
    // The mixer goes first: its destructor still stops and closes the output.
    m_mixer.reset();
    m_output.reset(); // writes the WAV file's sizes
}

void HeadlessGameDisplay::playWave(const char* name) {
    HeadlessDisplay::playWave(name);
    // Muting skips the mixer alone; the base display is told of the wave either way.
    if (!m_mute) m_mixer->playWave(name);
}

void HeadlessGameDisplay::finishAudio() {
    // The mixer lets go of the output before the capture is completed.
    m_mixer->stopSound();
    m_output->finishCapture();
}

void HeadlessGameDisplay::stopSound() {
    HeadlessDisplay::stopSound();
    m_mixer->stopSound();
}

HeadlessRun::HeadlessRun(HeadlessOptions options) : m_options(std::move(options)) {}

HeadlessRun::~HeadlessRun() {
    // The hook holds a pointer to this run, so it must be gone before the members are.
    setVirtualSleepHook(nullptr, nullptr);
    setClockDriver(nullptr);
    // Another App may have taken the global's place by now; that one is left alone.
    if (theApp.get() == m_app) {
        if (m_app) m_app->dismantle();
        theApp = nullptr;
    }
    // m_app may point to a released App here and is only tested, as a sign that run() got as far
    // as making one.
    if (m_app) useRealClock(); // run() switched to the virtual clock
}

int HeadlessRun::run() {
    std::string error;
    // Comes first because the replay's header replaces options that the steps below use, such as
    // the seed and the size.
    if (!m_options.session.replayPath.empty() && !loadReplayFile()) return 2;
    if (!m_options.scriptPath.empty()) {
        if (!m_script.load(m_options.scriptPath.c_str(), error)) {
            reportProblem("key script", m_options.scriptPath.c_str(), error.c_str());
            return 2;
        }
        if (m_script.events().empty() && m_options.frames < 0) m_options.frames = kDefaultFrames;
    }
    if (!setProgramFolder(m_options.dataFolder.c_str())) {
        reportProblem("data folder", m_options.dataFolder.c_str(), "path too long");
        return 2;
    }
    if (!m_options.session.replayPath.empty()) {
        const std::string refusal = replayRefusal(m_options.session.replayPath, m_replayHeader,
                                                  m_options.dataFolder, m_options.session.force);
        if (!refusal.empty()) {
            reportProblem("replay", m_options.session.replayPath.c_str(), refusal.c_str());
            return 2;
        }
    }
    if (!prepareDumpFolder() || !prepareFrameHashes()) return 2;
    if (m_options.session.replayPath.empty())
        useSavedStateFolder(m_options.dataInstalled ? std::string() : m_options.dataFolder);
    else if (!m_replayFolder.make(m_replayHeader, error)) {
        reportProblem("replay", m_options.session.replayPath.c_str(), error.c_str());
        return 2;
    }

    useVirtualClock(m_options.seed);
    resetRandom();
    // Taken before the session takes the clock, so this reading is not part of a recording or a
    // replay. It is the zero point of the script's times.
    m_start = tickCount();
    m_display = new HeadlessGameDisplay(m_options.audioOut, m_options.mute);
    if (!m_display->startCapture()) {
        // m_app is not set yet, so the destructor would not switch the clock back.
        useRealClock();
        return 2;
    }
    m_display->setDeviceName(m_options.deviceName);
    theApp = new App();
    m_app = theApp.get();
    m_input = &m_app->input();
    // The session takes the clock before the game first reads it (its frame pacing starts at setShell).
    if (!startSession()) return 2;
    m_app->setShell(m_display.get());
    m_app->setAssists(Assists::fromBits(Assists::kAll & ~m_options.assistsOff));
    m_app->setRenderThreads(m_options.threads > 0 ? m_options.threads : defaultRenderThreads());
    // The game thread presents, so the display may copy on the game's workers too.
    if (Ref<RenderWorkers> workers = m_app->renderWorkers)
        m_display->setParallelFor([workers](int32_t count, const std::function<void(int32_t)>& job) {
            // The display's jobs want the index alone, so the workers' first argument is dropped.
            workers->run(count, [&](int32_t, int32_t i) { job(i); });
        });
    m_app->input().resize(m_options.width, m_options.height);
    // Set only now, so that no sleep during the setup counts as a frame.
    setVirtualSleepHook(&HeadlessRun::onSleep, this);
    m_app->run();
    setVirtualSleepHook(nullptr, nullptr);
    setClockDriver(nullptr);
    // Writes the final picture whatever dumpEvery is; if the last frame was dumped already, the
    // name is the same and the file is written again.
    dumpFrame();
    m_display->finishAudio();
    return finishSession(m_dumpFailed || m_display->captureFailed() ? 2 : 0);
}

bool HeadlessRun::loadReplayFile() {
    std::string error;
    if (!loadReplay(m_options.session.replayPath, m_replayHeader, m_replayEvents, error)) {
        reportProblem("replay", m_options.session.replayPath.c_str(), error.c_str());
        return false;
    }
    const ReplayHeader& h = m_replayHeader;
    m_options.seed = h.startTick;
    m_options.width = h.width;
    m_options.height = h.height;
    // The option is a bare pointer to a string literal, so the header's text is matched to one and
    // not pointed at. A name other than "Smartphone" gives "PocketPC".
    m_options.deviceName = h.deviceName == "Smartphone" ? "Smartphone" : "PocketPC";
    m_options.mute = h.mute;
    // The header holds the assists that are on, the option those that are off; run() inverts once
    // more and so arrives at the recorded bits.
    m_options.assistsOff = Assists::kAll & ~h.optionBits;
    return true;
}

bool HeadlessRun::prepareFrameHashes() {
    std::string path, why;
    if (m_hashes.open(m_options.session.checkPath, m_options.session.frameHashesPath, path, why)) return true;
    reportProblem("frame hashes", path.c_str(), why.c_str());
    return false;
}

bool HeadlessRun::startSession() {
    const SessionOptions& session = m_options.session;
    ReplayHeader header;
    if (!session.recordPath.empty())
        header = recordingHeader(m_options.dataFolder, m_options.seed, m_options.width, m_options.height,
                                 m_options.deviceName, m_options.mute, Assists::kAll & ~m_options.assistsOff);
    std::string why;
    // The events are moved out, so m_replayEvents is spent after this call.
    if (!m_session.start(session, m_app->input(), std::move(m_replayEvents), header, false, false, why)) {
        reportProblem("replay", session.recordPath.c_str(), why.c_str());
        return false;
    }
    // From here script input and the frame limit's stop pass through the session, which is how a
    // recording gets to see them.
    m_input = &m_session.input();
    return true;
}

int HeadlessRun::finishSession(int status) {
    // Both parts are finished before the statuses are compared, so a failure in one does not leave
    // the other open. The highest wins: 0, 1 and 2 give 2.
    const int frames = m_hashes.finish(m_frames, m_options.session.replayPath);
    const int session = m_session.finish(m_options.session);
    return std::max({status, frames, session});
}

bool HeadlessRun::prepareDumpFolder() {
    const std::string& folder = m_options.dumpFolder;
    if (folder.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        reportProblem("frame folder", folder.c_str(), "not a folder");
        return false;
    }
    if (!fs::exists(status)) {
        fs::create_directories(folder, error);
        if (error) {
            reportProblem("frame folder", folder.c_str(), systemReason(error.value()));
            return false;
        }
    }
    // A file made and removed again: a folder can be there and still refuse new files.
    std::string probe = (fs::path(folder) / ".korvane-XXXXXX").string();
    int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        reportProblem("frame folder", folder.c_str(),
                      (std::string("cannot make files in it: ") + systemReason(errno)).c_str());
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    m_dumping = true;
    return true;
}

void HeadlessRun::onSleep(void* self) {
    auto* run = static_cast<HeadlessRun*>(self);
    // The order matters: the frame is counted, hashed and dumped before the input due now is
    // delivered, so that input can show in the next frame at the earliest. The wait hook comes
    // last and sees the input delivered.
    run->m_display->advanceAudio();
    run->countFrame();
    run->deliverDueEvents();
    if (run->m_waitHook) run->m_waitHook();
}

uint32_t HeadlessRun::elapsed() const {
    // The platform's reading: the run's own look at the time is no part of the game's.
    return platformTickCount() - m_start;
}

void HeadlessRun::deliverDueEvents() {
    const uint32_t now = elapsed();
    const auto& events = m_script.events();
    // One long sleep can pass several events: with times 100 and 250, a sleep that ends at 300
    // delivers both, in script order.
    while (m_nextEvent < events.size() && events[m_nextEvent].time <= now) {
        const KeyEvent& e = events[m_nextEvent++];
        InputSink& input = *m_input;
        switch (e.kind) {
        case KeyEvent::Kind::Down:
            input.press(e.code);
            break;
        case KeyEvent::Kind::Up:
            input.release(e.code);
            break;
        case KeyEvent::Kind::Tap:
        case KeyEvent::Kind::Release:
            input.tap(e.x, e.y, e.kind == KeyEvent::Kind::Tap);
            break;
        case KeyEvent::Kind::Stop:
            input.stop();
            break;
        }
    }
    // Asked again on every sleep until the game ends. A script without events never stops the game
    // here; the frame limit does.
    if (!events.empty() && m_nextEvent >= events.size() && now >= m_script.endTime()) m_input->stop();
}

void HeadlessRun::countFrame() {
    // Every paced wait ends a frame, whether or not the picture changed.
    ++m_frames;
    if (m_hashes.active() && !m_hashes.frame(m_frames, m_display->screenHash(), m_options.session.replayPath))
        m_app->input().stop();
    // Counting starts at 1, so a dumpEvery of 3 writes frames 3, 6 and 9.
    if (m_dumping && m_options.dumpEvery > 0 && m_frames % m_options.dumpEvery == 0) dumpFrame();
    // A limit of 0 still lets the first frame finish, as the check is made when a sleep ends it.
    if (m_options.frames >= 0 && m_frames >= m_options.frames) m_input->stop();
}

void HeadlessRun::dumpFrame() {
    if (!m_dumping || m_display->screenWidth() == 0) return; // nothing shown yet
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", m_frames);
    const std::string path = (std::filesystem::path(m_options.dumpFolder) / name).string();
    // Cleared so that an error left by some earlier call is not reported as the reason for this
    // one.
    errno = 0;
    if (m_display->writeScreenPng(path.c_str())) return;
    // A full disk fails every frame after this one too: say it once and stop.
    reportProblem("frame", path.c_str(), errno ? systemReason(errno) : "write failed");
    m_dumping = false;
    // Turns the exit status to 2 at the end; the game itself plays on.
    m_dumpFailed = true;
}
