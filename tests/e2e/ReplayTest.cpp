// Recording a headless session and playing it back: the same frames and the
// same final saved state, from the saved state the session started with.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "game/Assists.h"
#include "runtime/Diagnostics.h"
#include "shell/core/ReplayFile.h"

namespace fs = std::filesystem;

namespace {

// A new game, the briefing left, a tank that drives, turns and fires, a tap on
// the panel, and the end.
const char kSession[] = "3600 press 78\n"
                        "4200 press 65\n"
                        "6000 press fire\n"
                        "7000 down up\n"
                        "8000 down left\n"
                        "9000 up left\n"
                        "9200 press fire\n"
                        "10000 up up\n"
                        "10500 tap 120 40\n"
                        "12000 stop\n";

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One headless run in this process on `data` with the session options given.
int play(const TempDataFolder& data, const SessionOptions& session, const std::string& script = "",
         uint32_t assistsOff = 0) {
    HeadlessOptions options;
    options.assistsOff = assistsOff;
    options.dataFolder = data.path();
    options.scriptPath = script;
    options.mute = true;
    options.session = session;
    HeadlessRun run(options);
    return run.run();
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Recorded {
    TempDataFolder data;
    TempFolder files{"korvane-replays"};
    fs::path replay = files / "session.replay";
    fs::path hashes = files / "session.hashes";
    fs::path save = files / "session.save";

    // The recorded replay changed by `edit`, written as `name`; its path.
    std::string variant(const char* name,
                        const std::function<void(ReplayHeader&, std::vector<ReplayEvent>&)>& edit) {
        ReplayHeader header;
        std::vector<ReplayEvent> events;
        std::string error;
        EXPECT_TRUE(loadReplay(replay.string(), header, events, error)) << error;
        edit(header, events);
        writeBytes(files / name, ReplayWriter::encode(header, events));
        return (files / name).string();
    }
};

// Records kSession on a data folder whose saved state is `start` (none when empty).
void record(Recorded& r, const std::vector<int32_t>& start = {}, uint32_t assistsOff = 0,
            const char* keys = kSession) {
    if (!start.empty()) {
        std::array<int32_t, 12> entries{};
        std::copy(start.begin(), start.end(), entries.begin());
        r.data.writeSave(entries);
    }
    const fs::path script = r.files / "session.keys";
    std::ofstream(script) << keys;
    SessionOptions session;
    session.recordPath = r.replay.string();
    session.frameHashesPath = r.hashes.string();
    session.saveOutPath = r.save.string();
    ASSERT_EQ(play(r.data, session, script.string(), assistsOff), 0);
}

TEST(Replay, PlaysTheRecordedFramesAndEndsInTheSameSavedState) {
    for (const std::vector<int32_t>& start :
         {std::vector<int32_t>{}, std::vector<int32_t>{3, 2, 1, 0, 0, 0, 0, 40, 20, 20, 0, 0}}) {
        Recorded r;
        record(r, start);
        const std::string hashes = readAll(r.hashes);
        ASSERT_GT(std::count(hashes.begin(), hashes.end(), '\n'), 100);
        // The player's save moves on; the replay starts from the recorded one all the same.
        const std::vector<int32_t> playersSave = r.data.readSave();
        const std::array<int32_t, 12> moved = savedCampaign(2, 5);
        r.data.writeSave(moved);
        SessionOptions session;
        session.replayPath = r.replay.string();
        session.frameHashesPath = (r.files / "replayed.hashes").string();
        session.saveOutPath = (r.files / "replayed.save").string();
        session.checkPath = r.hashes.string();
        EXPECT_EQ(play(r.data, session), 0);
        EXPECT_EQ(readAll(r.files / "replayed.hashes"), hashes);
        EXPECT_EQ(readAll(r.files / "replayed.save"), readAll(r.save));
        EXPECT_EQ(readAll(r.save).size(), 24u);
        EXPECT_NE(playersSave, r.data.readSave());
        EXPECT_EQ(r.data.readSave(), std::vector<int32_t>(moved.begin(), moved.end()))
            << "the replay wrote the player's save";
    }
}

// A game that ends by itself after its last clock reading (Exit chosen from the
// menu in a mission: it saves and ends without looking at the clock again) ends
// the same way replayed: the replay's own stop comes only if the game asks for
// more than was recorded.
TEST(Replay, AGameThatEndsByItselfEndsTheSameReplayed) {
    Recorded r;
    record(r, {}, 0,
           "3600 press 78\n4200 press 65\n6000 press fire\n8500 press soft\n9000 press soft\n"
           "10000 press up\n10500 press up\n11000 press select\n12000 stop\n");
    SessionOptions session;
    session.replayPath = r.replay.string();
    session.checkPath = r.hashes.string();
    session.saveOutPath = (r.files / "replayed.save").string();
    EXPECT_EQ(play(r.data, session), 0);
    EXPECT_EQ(readAll(r.files / "replayed.save"), readAll(r.save));
}

// The assists in force travel with the replay: it plays them whatever the
// shell would have drawn.
TEST(Replay, TheAssistsTravelWithTheReplay) {
    Recorded r;
    record(r, {}, Assists::kPanel | Assists::kAdvance);
    ReplayHeader header;
    std::vector<ReplayEvent> events;
    std::string error;
    ASSERT_TRUE(loadReplay(r.replay.string(), header, events, error)) << error;
    EXPECT_EQ(header.optionBits, uint32_t{Assists::kBanner | Assists::kSight});
    SessionOptions session;
    session.replayPath = r.replay.string();
    session.checkPath = r.hashes.string();
    EXPECT_EQ(play(r.data, session), 0);
    // Recorded with every assist (the steady panel over the drive), the same input shows other frames.
    Recorded all;
    record(all);
    EXPECT_TRUE(readAll(all.hashes) != readAll(r.hashes));
}

// A recording plays the same frames as the run would have without it.
TEST(Replay, RecordingChangesNoFrame) {
    Recorded r;
    record(r);
    TempDataFolder fresh;
    const fs::path script = r.files / "session.keys";
    SessionOptions session;
    session.frameHashesPath = (r.files / "plain.hashes").string();
    ASSERT_EQ(play(fresh, session, script.string()), 0);
    EXPECT_EQ(readAll(r.files / "plain.hashes"), readAll(r.hashes));
}

// The executable beside the data folder.
std::string korvane() {
    return (fs::path(KORVANE_DATA_DIR).parent_path() / "korvane").string();
}

struct Outcome {
    int status = -1;
    std::vector<std::string> lines;
};

Outcome runKorvane(const std::string& arguments, const fs::path& folder) {
    const fs::path log = folder / "stderr";
    const std::string command = "'" + korvane() + "' " + arguments + " >/dev/null 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    Outcome out;
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    return out;
}

// What a replay that cannot be played, or does not play as its hashes say, gives.
TEST(Replay, RefusalsAndDifferencesAreOneLine) {
    Recorded r;
    record(r);
    const std::string base = "--headless --data '" + r.data.path() + "' --replay ";
    const std::string replay = r.replay.string();
    const std::vector<uint8_t> good = [&] {
        const std::string text = readAll(r.replay);
        return std::vector<uint8_t>(text.begin(), text.end());
    }();
    std::string version;
    const std::string otherDataPath = r.variant(
        "other-data.replay", [](ReplayHeader& h, std::vector<ReplayEvent>&) { h.dataFingerprint ^= 1; });
    const std::string otherVersionPath =
        r.variant("other-version.replay", [&](ReplayHeader& h, std::vector<ReplayEvent>&) {
            version = h.gameVersion;
            h.gameVersion = "0.0.1";
        });
    // A damaged file: an unknown event where the end mark was.
    std::vector<uint8_t> damaged = good;
    damaged.back() = 0x99;
    const fs::path damagedPath = r.files / "damaged.replay";
    std::ofstream(damagedPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    // Hashes whose 100th frame differs.
    std::string hashes = readAll(r.hashes);
    const size_t line100 = hashes.find("\n100 ") + 5;
    hashes[line100] = hashes[line100] == '0' ? '1' : '0';
    const fs::path changed = r.files / "changed.hashes";
    std::ofstream(changed) << hashes;

    struct Case {
        std::string arguments;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {base + "'" + otherDataPath + "'", 2,
         "korvane: replay " + otherDataPath + ": recorded on other data than " + r.data.path() +
             " (--force plays it anyway)"},
        {base + "'" + otherDataPath + "' --force", 0,
         "korvane: replay " + otherDataPath + ": recorded on other data than " + r.data.path() +
             "; played anyway (--force)"},
        {base + "'" + otherVersionPath + "'", 2,
         "korvane: replay " + otherVersionPath + ": recorded by version 0.0.1, this is " + version +
             " (--force plays it anyway)"},
        {base + "'" + damagedPath.string() + "'", 2,
         "korvane: replay " + damagedPath.string() + ": unknown event 0x99 at offset " +
             std::to_string(good.size() - 1)},
        {base + "'" + replay + "' --check '" + changed.string() + "'", 1,
         "korvane: replay " + replay + ": frame 100 differs from " + changed.string()},
        {base + "'" + replay + "' --check '" + replay + "'", 2,
         "korvane: frame hashes " + replay + ": line 1: not '1 <16 hex digits>'"},
        {base + "'" + replay + "' --seed 4", 2,
         "korvane: option --seed: not with --replay (the replay brings its own)"},
        {"--headless --check '" + changed.string() + "'", 2, "korvane: option --check: only with --replay"},
        {"--headless --force", 2, "korvane: option --force: only with --replay"},
        {"--headless --save-out x", 2, "korvane: option --save-out: only with --record or --replay"},
    };
    for (const Case& c : cases) {
        Outcome out = runKorvane(c.arguments, r.files.path());
        EXPECT_EQ(out.status, c.status) << c.arguments;
        EXPECT_EQ(out.lines, std::vector<std::string>{c.line}) << c.arguments;
    }
}

// A replay recorded again plays the same; recorded again under --force on other
// data, it carries the fingerprint of the data it was played on.
TEST(Replay, ARecordedReplayRecordedAgainPlaysTheSame) {
    Recorded r;
    record(r);
    ReplayHeader header;
    std::vector<ReplayEvent> events;
    const fs::path other = r.variant("other-data.replay", [&](ReplayHeader& h, std::vector<ReplayEvent>& e) {
        h.dataFingerprint ^= 1;
        header = h;
        events = e;
    });
    SessionOptions again;
    again.replayPath = other.string();
    again.force = true;
    again.recordPath = (r.files / "again.replay").string();
    again.checkPath = r.hashes.string();
    ASSERT_EQ(play(r.data, again), 0);
    SessionOptions replayed;
    replayed.replayPath = again.recordPath;
    replayed.checkPath = r.hashes.string();
    replayed.saveOutPath = (r.files / "again.save").string();
    EXPECT_EQ(play(r.data, replayed), 0);
    EXPECT_EQ(readAll(r.files / "again.save"), readAll(r.save));
    ReplayHeader againHeader;
    std::vector<ReplayEvent> againEvents;
    std::string error;
    ASSERT_TRUE(loadReplay(again.recordPath, againHeader, againEvents, error)) << error;
    EXPECT_EQ(againEvents, events);
    EXPECT_EQ(againHeader.savedState, header.savedState);
}

// A replay whose game no longer matches the recording (here, another size
// than the frames were recorded at would need) stops, named, with status 1.
TEST(Replay, AGameThatLeavesTheRecordingIsStopped) {
    Recorded r;
    record(r);
    // Every sleep a millisecond longer: the game's first wait already differs.
    const fs::path changed = r.variant("changed.replay", [](ReplayHeader&, std::vector<ReplayEvent>& events) {
        for (ReplayEvent& e : events)
            if (e.kind == ReplayEvent::Kind::Sleep) e.a += 1;
    });
    forgetReportedProblems();
    SessionOptions session;
    session.replayPath = changed.string();
    EXPECT_EQ(play(r.data, session), 1);
    EXPECT_EQ(reportedProblemCount(), 1);
}

} // namespace
