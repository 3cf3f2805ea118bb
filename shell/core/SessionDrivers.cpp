/*
 * Chains the game, an optional recorder and an optional replay for one session. When a replay is
 * recorded again, its inputs pass through the recorder to the game, and the recorder, as the
 * clock's driver, takes its time from the replay. The shell calls start, then setFrameHook, and
 * finish once the game thread has ended.
 */
#include "shell/core/SessionDrivers.h"

#include "runtime/Clock.h"

SessionDrivers::~SessionDrivers() {
    setClockDriver(nullptr);
}

bool SessionDrivers::start(const SessionOptions& session, InputSink& game,
                           std::vector<ReplayEvent> replayEvents, const ReplayHeader& header, bool paced,
                           bool watchSleeps, std::string& why) {
    m_input = &game;
    const bool replaying = !session.replayPath.empty();
    if (!session.recordPath.empty()) {
        m_writer = std::make_unique<ReplayWriter>();
        if (!m_writer->open(session.recordPath, header, why)) return false;
    }
    // A replay is a clock driver with its own frame hook, so watching sleeps needs a recorder only
    // without one.
    if (m_writer || (watchSleeps && !replaying)) {
        m_recorder = std::make_unique<SessionRecorder>(game, m_writer.get());
        m_input = m_recorder.get();
    }
    if (replaying) {
        InputSink& target = m_recorder ? static_cast<InputSink&>(*m_recorder) : game;
        m_replay = std::make_unique<SessionReplay>(target, std::move(replayEvents), session.replayPath, paced,
                                                   &game);
        m_player = std::make_unique<ReplayPlayerInput>(*m_replay);
        m_input = m_player.get();
        if (m_recorder) m_recorder->setClockBelow(m_replay.get());
        m_replay->start();
    }
    if (m_recorder)
        setClockDriver(m_recorder.get());
    else if (m_replay)
        setClockDriver(m_replay.get());
    return true;
}

// The hook goes to the outermost driver alone, so that a sleep passing through both runs it once.
void SessionDrivers::setFrameHook(std::function<void()> hook) {
    if (m_recorder)
        m_recorder->setFrameHook(std::move(hook));
    else if (m_replay)
        m_replay->setFrameHook(std::move(hook));
}

int SessionDrivers::finish(const SessionOptions& session) {
    setClockDriver(nullptr);
    int status = 0;
    if (m_writer && !m_writer->finish()) status = 2;
    // Divergence does not lower a failed write's 2 to 1.
    if (m_replay && m_replay->diverged() && status < 1) status = 1;
    if (!session.saveOutPath.empty() && !writeSaveOut(session.saveOutPath)) status = 2;
    return status;
}
