#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/InputSink.h"
#include "shell/core/ReplayFile.h"
#include "shell/core/ReplaySession.h"
#include "shell/core/SessionRecorder.h"
#include "shell/core/SessionReplay.h"

// The clock driver and the input of one session, as its SessionOptions ask, for
// either shell: a recording (SessionRecorder), a replay (SessionReplay), or both
// (a replay recorded again: the new file has this build's version and data
// fingerprint, the same inputs at the same points, and the replay's saved state);
// in the window, frame hashes alone take a recorder that writes nothing, so that
// the game thread's sleeps are seen.
class SessionDrivers {
public:
    SessionDrivers() = default;
    // Takes the driver away from the clock.
    ~SessionDrivers();
    SessionDrivers(const SessionDrivers&) = delete;
    SessionDrivers& operator=(const SessionDrivers&) = delete;

    // Sets the drivers up around the game's input and puts the clock driver in
    // place; call before the game first reads the clock. `replayEvents` are the
    // replay's (when session.replayPath is set), `header` the recording's (when
    // session.recordPath is). paced: a replay waits for the real clock (the
    // window). watchSleeps: a driver is put in place even when nothing is
    // recorded or replayed. False, with `why`, when the recording cannot be made.
    bool start(const SessionOptions& session, InputSink& game, std::vector<ReplayEvent> replayEvents,
               const ReplayHeader& header, bool paced, bool watchSleeps, std::string& why);
    // Where the shell's input goes: the game's, the recorder, or (replaying) a
    // sink that hears only the request to stop.
    InputSink& input() { return *m_input; }
    // Called on the game thread after every sleep of the game (a frame's end);
    // only with a driver in place.
    void setFrameHook(std::function<void()> hook);

    // When the game thread has ended: takes the driver away, finishes the
    // recording and copies the final saved state (session.saveOutPath). The
    // status: 0, 1 when a replay left its recording, 2 when a write failed
    // (said on stderr).
    int finish(const SessionOptions& session);

private:
    InputSink* m_input = nullptr;
    std::unique_ptr<ReplayWriter> m_writer;
    std::unique_ptr<SessionRecorder> m_recorder;
    std::unique_ptr<SessionReplay> m_replay;
    std::unique_ptr<ReplayPlayerInput> m_player;
};
