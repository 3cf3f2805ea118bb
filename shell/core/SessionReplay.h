#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/InputSink.h"
#include "runtime/Clock.h"
#include "shell/core/ReplayFile.h"

// The game's clock and input while a replay plays: each reading of the clock
// gives the recorded reading, each sleep must be the recorded sleep, and after
// each clock event the inputs recorded after it go to the game, on the game
// thread. The platform's virtual clock, when on, is kept at the recorded time
// (a headless run's sound and frame counting follow it); paced, the replay
// waits for the real clock to catch up with the recorded one (the window).
//
// When the game asks for something else than the recording holds next (a
// reading where a sleep was recorded, a sleep of another length), it has left
// the recorded course: that is said once ("korvane: replay FILE: the game
// left the recording at frame N: reason"), the game is asked to stop, and the
// clock goes on from the last reading. When the events have run out and the
// game reads the clock or sleeps once more, it is asked to stop, as at a key
// script's end (a game that ended by itself after its last clock event ends the
// same way as when it was recorded).
class SessionReplay : public ClockDriver {
public:
    // The recorded inputs go to `game`; the replay's own requests to stop (at the
    // end of the events, or when the game left the recording) to `stops`, the
    // game itself when `game` is a recorder (they are no input of the session).
    SessionReplay(InputSink& game, std::vector<ReplayEvent> events, std::string path, bool paced,
                  InputSink* stops = nullptr);

    // Hands on the inputs before the first clock event (none in a recording
    // this build made); call before the game starts.
    void start();
    // Called on the game thread after every sleep (the end of a frame).
    void setFrameHook(std::function<void()> hook) { m_frameHook = std::move(hook); }

    uint32_t tickCount() override;
    void sleep(uint32_t ms) override;

    // The player asked to quit (any thread): the game stops and no wait of the
    // pacing holds it back. A window replay takes no other input from the player.
    void quit();

    // Whether the game left the recorded course.
    bool diverged() const { return m_diverged; }
    // Whether every event was played.
    bool finished() const { return m_next >= m_events.size(); }

private:
    // Hands on the inputs up to the next clock event.
    void handOn();
    // The game asked for the clock beyond the recording: stops it (once).
    void pastTheEnd();
    void leave(const std::string& reason);
    void follow(uint32_t tick);

    InputSink& m_game;
    InputSink& m_stops;
    std::vector<ReplayEvent> m_events;
    std::string m_path;
    bool m_paced;
    size_t m_next = 0;
    uint32_t m_readingsLeft = 0; // of the Tick event at m_next, once started
    uint32_t m_last = 0;         // the last reading given
    uint32_t m_firstTick = 0, m_realStart = 0;
    bool m_started = false, m_stopped = false, m_diverged = false;
    int32_t m_sleeps = 0;
    std::atomic<bool> m_quit{false};
    std::function<void()> m_frameHook;
};

// The player's input while a replay plays in the window: only the request to
// stop (closing the window) is heard, as SessionReplay::quit.
class ReplayPlayerInput : public InputSink {
public:
    explicit ReplayPlayerInput(SessionReplay& replay) : m_replay(replay) {}
    void press(int32_t) override {}
    void release(int32_t) override {}
    void keystroke(int32_t) override {}
    void tap(int32_t, int32_t, bool) override {}
    void stop() override { m_replay.quit(); }
    void resize(int32_t, int32_t) override {}

private:
    SessionReplay& m_replay;
};
