#pragma once
// The replay reader on some bytes, for the fuzz target (a header, so that a test
// can replay what it finds): a file it refuses must name a reason and an offset
// within the file; one it takes must hold only values in range, write back to a
// file that reads the same, and play through the replay driver without leaving
// its arrays, however the game asks for the clock.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/InputSink.h"
#include "runtime/Clock.h"
#include "shell/core/ReplayFile.h"
#include "shell/core/SessionReplay.h"

namespace replaydriver {

// Checks that what reaches the game is in range.
class CheckedInput : public InputSink {
public:
    void press(int32_t code) override { key(code); }
    void release(int32_t code) override { key(code); }
    void keystroke(int32_t code) override { key(code); }
    void tap(int32_t x, int32_t y, bool) override {
        bad = bad || x < -(1 << 24) || x > (1 << 24) || y < -(1 << 24) || y > (1 << 24);
    }
    void stop() override {}
    void resize(int32_t w, int32_t h) override { bad = bad || w < 1 || h < 1 || w > 32767 || h > 32767; }
    void key(int32_t code) { bad = bad || code < -128 || code > 255; }
    bool bad = false;
};

// Plays `events` through a SessionReplay: the game sleeps where the recording
// says so, except every seventh time, when it reads the clock instead (a game
// that left the recording). At most `steps` calls.
inline bool playsSoundly(const std::vector<ReplayEvent>& events, int32_t steps) {
    useVirtualClock(0);
    CheckedInput input;
    SessionReplay replay(input, events, "fuzz.replay", false);
    replay.start();
    size_t i = 0;
    for (int32_t step = 0; step < steps; ++step) {
        while (i < events.size() && !events[i].isClock()) ++i;
        const bool sleep = i < events.size() && events[i].kind == ReplayEvent::Kind::Sleep && step % 7 != 6;
        if (sleep)
            replay.sleep(static_cast<uint32_t>(events[i].a));
        else
            replay.tickCount();
        if (i < events.size()) ++i;
    }
    useRealClock();
    return !input.bad;
}

// True when the reader keeps the promises above.
inline bool readsSoundly(const uint8_t* data, size_t size) {
    ReplayHeader header;
    std::vector<ReplayEvent> events;
    std::string reason;
    size_t offset = 0;
    if (!readReplay(data, size, header, events, reason, offset)) {
        if (reason.empty() || offset > size) {
            std::fprintf(stderr, "a refused replay gave '%s' at %zu of %zu\n", reason.c_str(), offset, size);
            return false;
        }
        return true;
    }
    if (events.size() > size || header.width < 64 || header.height < 64 || header.width > 4096 ||
        header.height > 4096 || header.savedState.size() > kReplaySavedStateLimit) {
        std::fprintf(stderr, "a replay read with values out of range\n");
        return false;
    }
    const std::vector<uint8_t> again = ReplayWriter::encode(header, events);
    ReplayHeader header2;
    std::vector<ReplayEvent> events2;
    if (!readReplay(again.data(), again.size(), header2, events2, reason, offset) || events2 != events ||
        header2.savedState != header.savedState || header2.startTick != header.startTick) {
        std::fprintf(stderr, "a replay written back does not read the same\n");
        return false;
    }
    return playsSoundly(events, 4000);
}

} // namespace replaydriver
