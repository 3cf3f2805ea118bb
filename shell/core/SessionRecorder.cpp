/*
 * Sits between the clock, the game and the replay file. With a writer, inputs wait in a locked
 * queue until the game thread's next clock call, which writes its own event first and then applies
 * and writes them. A press queued before a reading of 1000 is thus stored after that reading.
 */
#include "shell/core/SessionRecorder.h"

using Kind = ReplayEvent::Kind;

void applyReplayInput(InputSink& game, const ReplayEvent& e) {
    switch (e.kind) {
    case Kind::Press:
        game.press(e.a);
        break;
    case Kind::Release:
        game.release(e.a);
        break;
    case Kind::Keystroke:
        game.keystroke(e.a);
        break;
    case Kind::TapDown:
    case Kind::TapUp:
        game.tap(e.a, e.b, e.kind == Kind::TapDown);
        break;
    case Kind::Stop:
        game.stop();
        break;
    case Kind::Resize:
        game.resize(e.a, e.b);
        break;
    case Kind::Tick:
    case Kind::Sleep:
        break;
    }
}

uint32_t SessionRecorder::tickCount() {
    const uint32_t tick = m_below ? m_below->tickCount() : platformTickCount();
    if (m_writer) m_writer->tick(tick);
    handOn();
    return tick;
}

void SessionRecorder::sleep(uint32_t ms) {
    if (m_below)
        m_below->sleep(ms);
    else
        platformSleepMilliseconds(ms);
    if (m_writer) m_writer->sleep(ms);
    // Runs before the queued inputs are handed on, so the hook sees the frame without them.
    if (m_frameHook) m_frameHook();
    handOn();
}

void SessionRecorder::take(const ReplayEvent& e) {
    if (!m_writer) {
        applyReplayInput(m_game, e);
        return;
    }
    std::lock_guard lock(m_lock);
    m_queue.push_back(e);
}

// Reaches the writer only with inputs in hand, and take queues them only when there is a writer.
void SessionRecorder::handOn() {
    {
        std::lock_guard lock(m_lock);
        if (m_queue.empty()) return;
        // Swapping keeps the lock short: the other thread does not wait while the game and the
        // writer work.
        m_taken.swap(m_queue);
    }
    for (const ReplayEvent& e : m_taken) {
        applyReplayInput(m_game, e);
        m_writer->input(e);
    }
    // Left uncleared, these inputs would return to the queue at the next swap and be applied
    // again.
    m_taken.clear();
}

void SessionRecorder::press(int32_t code) {
    take({Kind::Press, 1, code, 0});
}

void SessionRecorder::release(int32_t code) {
    take({Kind::Release, 1, code, 0});
}

void SessionRecorder::keystroke(int32_t code) {
    take({Kind::Keystroke, 1, code, 0});
}

void SessionRecorder::tap(int32_t x, int32_t y, bool down) {
    take({down ? Kind::TapDown : Kind::TapUp, 1, x, y});
}

void SessionRecorder::stop() {
    take({Kind::Stop, 1, 0, 0});
}

void SessionRecorder::resize(int32_t w, int32_t h) {
    take({Kind::Resize, 1, w, h});
}
