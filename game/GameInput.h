#pragma once
#include <cstdint>

#include "game/InputSink.h"

class Viewport;

// The one way into the game from outside. Every key, button, stylus tap, size
// change and stop request that a shell takes from the player or from a key
// script reaches the game through these calls; apart from them the game thread
// takes nothing from outside but the runtime's clock. Recorded together with
// the clock's readings, these calls replay a session.
//
// Threads: the desktop calls them on its UI thread, a headless run on the game
// thread between frames; one thread at a time, since the key ring has a single
// producer. They write only what the UI thread may write while the game runs:
// the held-key bits, the key ring, the tap position, the size request and the
// stop flag, each an atomic or behind the viewport's lock.
class GameInput : public InputSink {
public:
    // The input of the top-level viewport (the App).
    explicit GameInput(Viewport& frame) : m_frame(frame) {}
    GameInput(const GameInput&) = delete;
    GameInput& operator=(const GameInput&) = delete;

    // A key or button went down: the tap position is cleared first (a key is not
    // a tap, so the game does not take it for one at the last tap's place), then
    // the code is held and queued.
    void press(int32_t code) override;
    // A key or button came up: the code is no longer held; nothing is queued.
    void release(int32_t code) override;
    // A code queued and let go at once, the tap position kept: a typed character
    // (8 bits, those above 127 as negative codes, which are never held), or the
    // soft key when the window loses the focus.
    void keystroke(int32_t code) override;
    // The stylus at (x, y) in game pixels went down or up: the position is
    // recorded first, then fire (kFire) is pressed or released.
    void tap(int32_t x, int32_t y, bool down) override;
    // Asks the game to stop: every loop ends at its next test and the state is
    // saved on the way out.
    void stop() override;
    // Asks for a game size of w x h pixels (the viewport's setSize: the App takes
    // it at its next frame, on the game thread, or at once when never sized).
    void resize(int32_t w, int32_t h) override;

private:
    Viewport& m_frame;
};
