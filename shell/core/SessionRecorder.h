#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "game/InputSink.h"
#include "runtime/Clock.h"
#include "shell/core/ReplayFile.h"

// The game's clock and input while a session is played live (by a player or a
// key script, or by a replay being recorded again): the clock is the platform's
// (or the driver set below), and with a writer every reading,
// every sleep and every input is written down in the order the game thread met
// them.
//
// With a writer, an input (from any one thread: the window's UI thread, or the
// headless run between frames) is queued and handed on to the game on the game
// thread at the end of its next clock reading or sleep, then written after that
// clock event; so a replay can hand it on at the same point of the game's
// timeline. In the window this holds a key back until the game next looks at
// the clock (within one frame). Without a writer inputs go on at once, as
// without any driver.
class SessionRecorder : public ClockDriver, public InputSink {
public:
    SessionRecorder(InputSink& game, ReplayWriter* writer) : m_game(game), m_writer(writer) {}

    // Called on the game thread after every sleep (the end of a frame).
    void setFrameHook(std::function<void()> hook) { m_frameHook = std::move(hook); }
    // The clock the recorder reads and sleeps on: another driver (a replay
    // recorded again), or null for the platform's.
    void setClockBelow(ClockDriver* below) { m_below = below; }

    uint32_t tickCount() override;
    void sleep(uint32_t ms) override;

    void press(int32_t code) override;
    void release(int32_t code) override;
    void keystroke(int32_t code) override;
    void tap(int32_t x, int32_t y, bool down) override;
    void stop() override;
    void resize(int32_t w, int32_t h) override;

private:
    void take(const ReplayEvent& e);
    // Hands the queued inputs on to the game and writes them down.
    void handOn();

    InputSink& m_game;
    ReplayWriter* m_writer;
    ClockDriver* m_below = nullptr;
    std::function<void()> m_frameHook;
    std::mutex m_lock;
    std::vector<ReplayEvent> m_queue, m_taken;
};

// Hands one recorded input on to the game.
void applyReplayInput(InputSink& game, const ReplayEvent& e);
