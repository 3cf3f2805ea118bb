#pragma once
#include <cstdint>

// What takes the game's input from outside: the game's own GameInput, or a
// recording of a session that hands each call on to the game at a point of the
// game thread's timeline and writes it down. The shells' drivers (the
// desktop's events, a key script) speak to one of these; the calls mean what
// GameInput says they mean.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void press(int32_t code) = 0;
    virtual void release(int32_t code) = 0;
    virtual void keystroke(int32_t code) = 0;
    virtual void tap(int32_t x, int32_t y, bool down) = 0;
    virtual void stop() = 0;
    virtual void resize(int32_t w, int32_t h) = 0;
};
