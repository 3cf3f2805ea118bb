/*
 * Feeds a recorded list of events back to the game through the clock calls it makes. m_next is the
 * single place in that list: tickCount and sleep compare the event there with the call, step past
 * it once it is used up, and handOn then sends the inputs that follow, so after start the list
 * rests on a clock event or at its end. m_stopped is shared by leave and pastTheEnd, so the
 * replay's own request to stop goes out once.
 */
#include "shell/core/SessionReplay.h"

#include "runtime/Diagnostics.h"
#include "shell/core/SessionRecorder.h"

namespace {
// The longest single wait of the pacing, so that a quit is seen soon.
constexpr int32_t kLongestPaceWait = 50;
} // namespace

SessionReplay::SessionReplay(InputSink& game, std::vector<ReplayEvent> events, std::string path, bool paced,
                             InputSink* stops)
    : m_game(game), m_stops(stops ? *stops : game), m_events(std::move(events)), m_path(std::move(path)),
      m_paced(paced) {}

void SessionReplay::start() {
    handOn();
}

void SessionReplay::quit() {
    m_quit = true;
    m_game.stop();
}

void SessionReplay::handOn() {
    while (m_next < m_events.size() && !m_events[m_next].isClock())
        applyReplayInput(m_game, m_events[m_next++]);
}

void SessionReplay::pastTheEnd() {
    if (m_stopped) return;
    m_stopped = true;
    m_stops.stop();
}

// m_sleeps counts finished sleeps, so a game that leaves before its first one is reported at frame
// 1.
void SessionReplay::leave(const std::string& reason) {
    m_diverged = true;
    const std::string line =
        "the game left the recording at frame " + std::to_string(m_sleeps + 1) + ": " + reason;
    reportProblem("replay", m_path.c_str(), line.c_str());
    if (!m_stopped) {
        m_stopped = true;
        m_stops.stop();
    }
}

void SessionReplay::follow(uint32_t tick) {
    m_last = tick;
    if (virtualClockActive()) advanceVirtualClock(tick - platformTickCount());
    if (!m_paced) return;
    if (!m_started) {
        m_started = true;
        m_firstTick = tick;
        m_realStart = platformTickCount();
        return;
    }
    // The recorded time since the first reading, against the real time since then.
    const int32_t due = static_cast<int32_t>(tick - m_firstTick);
    for (;;) {
        // With 120 ms due and none passed, exact sleeps would be 50, 50 and 20 ms; a game that is
        // already late is not held.
        const int32_t early = due - static_cast<int32_t>(platformTickCount() - m_realStart);
        if (early <= 0 || m_quit) break;
        platformSleepMilliseconds(static_cast<uint32_t>(early < kLongestPaceWait ? early : kLongestPaceWait));
    }
}

uint32_t SessionReplay::tickCount() {
    if (!m_diverged && m_next < m_events.size()) {
        const ReplayEvent& e = m_events[m_next];
        if (e.kind == ReplayEvent::Kind::Tick) {
            // One Tick event can answer several readings: with a count of 3, three calls get the
            // same tick and the third moves m_next on.
            if (m_readingsLeft == 0) m_readingsLeft = e.count;
            follow(static_cast<uint32_t>(e.a));
            if (--m_readingsLeft == 0) {
                ++m_next;
                handOn();
            }
            return m_last;
        }
        leave("it read the clock where the recording slept");
    }
    pastTheEnd();
    return m_last;
}

void SessionReplay::sleep(uint32_t ms) {
    bool recorded = false;
    if (!m_diverged && m_next < m_events.size()) {
        const ReplayEvent& e = m_events[m_next];
        if (e.kind == ReplayEvent::Kind::Sleep && static_cast<uint32_t>(e.a) == ms && m_readingsLeft == 0)
            recorded = true;
        else if (e.kind == ReplayEvent::Kind::Sleep && m_readingsLeft == 0)
            leave("it slept " + std::to_string(ms) + " ms where the recording slept " +
                  std::to_string(static_cast<uint32_t>(e.a)));
        else
            leave("it slept where the recording read the clock");
    }
    if (!recorded) pastTheEnd();
    platformSleepMilliseconds(ms);
    // The next recorded tick replaces this sum; past the end it is what keeps time moving.
    m_last += ms;
    ++m_sleeps;
    // Runs before the inputs recorded after this sleep are handed on.
    if (m_frameHook) m_frameHook();
    if (recorded) {
        ++m_next;
        handOn();
    }
}
