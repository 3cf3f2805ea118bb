// The saved state kept safe through whole games: a save that cannot be read
// is never replaced, and a planted link never redirects the write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "e2e/GameRun.h"
#include "runtime/Diagnostics.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A FIFO where the save should be cannot be read by anyone: the game plays a
// fresh campaign into a mission, says once that it plays without saving, and
// leaves the FIFO and the folder as they were through every save (the new
// game's, the exit's).
TEST(SavedState, AGameOnAnUnreadableSavePlaysWithoutSaving) {
    TempDataFolder data;
    const fs::path save = fs::path(data.path()) / "korvane";
    ASSERT_EQ(::mkfifo(save.c_str(), 0600), 0);
    const std::set<std::string> before = namesIn(data.path());
    forgetReportedProblems();

    GameRun game(data);
    bool played = false;
    Driver d;
    d.choose("New Game", "New Game").choose("Allied Ace", "Allied Ace").leaveBriefing();
    d.inMissionDo([&](App&) { played = true; }, 500);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(game.play(d), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();

    EXPECT_TRUE(played);
    EXPECT_EQ(occurrences(said, "korvane: saved state " + save.string() +
                                    ": not a regular file; playing without saving\n"),
              1u)
        << said;
    EXPECT_EQ(occurrences(said, "saved state"), 1u) << said;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(save)));
    EXPECT_EQ(namesIn(data.path()), before);
}

// "korvane.tmp" planted as a link to the picture archive: the saves of a run
// (the sound switch, Exit) leave the archive whole and write a plain file.
TEST(SavedState, APlantedTemporaryLinkLeavesItsTargetAlone) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    const fs::path folder = data.path();
    const std::string archive = contents(folder / "app0.bin");
    fs::create_symlink(folder / "app0.bin", folder / "korvane.tmp");

    GameRun game(data);
    Driver d;
    d.choose("New Game", "Sound: On").choose("New Game", "Exit");
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();

    EXPECT_EQ(contents(folder / "app0.bin"), archive);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "korvane.tmp")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "korvane")));
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[1], 3);
    EXPECT_EQ(saved[5], 1); // sound off: the run's own save
}

} // namespace
