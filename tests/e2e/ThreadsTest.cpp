// Frames drawn with render workers are the frames of one thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/GameRun.h"

namespace {

// Plays tests/e2e/turning.keys at 960x1280 on `threads` threads; for every frame (at
// every wait of the game) a hash of what it presented, rectangles and pixels (the
// rest of the screen stays as it was), and the saved state at the end.
std::pair<std::vector<size_t>, std::vector<int32_t>> playTurning(int32_t threads) {
    TempDataFolder data;
    HeadlessOptions options;
    options.dataFolder = data.path();
    options.width = 960;
    options.height = 1280;
    options.scriptPath = KORVANE_SOURCE_DIR "/tests/e2e/turning.keys";
    options.mute = true;
    options.threads = threads;
    HeadlessRun run(options);
    std::vector<size_t> frames;
    run.setWaitHook([&] {
        const App* app = run.app();
        if (!app || !app->m_store.data) return;
        std::string presented;
        for (const HeadlessDisplay::PaintRect& r : run.display()->paints()) {
            presented.append(reinterpret_cast<const char*>(&r), sizeof r);
            for (int32_t y = r.y0; y < r.y1 && r.x0 < r.x1; ++y)
                presented.append(reinterpret_cast<const char*>(app->m_store.data + y * app->m_width + r.x0),
                                 static_cast<size_t>(r.x1 - r.x0) * 4);
        }
        run.display()->clearRecords();
        frames.push_back(std::hash<std::string>{}(presented));
    });
    EXPECT_EQ(run.run(), 0);
    // The workers drew (the ground, the tank): all of them started.
    const RenderWorkers* workers = run.app()->renderWorkers.get();
    EXPECT_EQ(workers ? workers->startedWorkers() + 1 : 1, threads);
    return {frames, data.readSave()};
}

TEST(Threads, TheTurningMissionShowsTheSameFramesOnOneThreadAndOnEight) {
    const auto one = playTurning(1);
    const auto eight = playTurning(8);
    ASSERT_EQ(one.first.size(), eight.first.size());
    for (size_t i = 0; i < one.first.size(); ++i) ASSERT_EQ(one.first[i], eight.first[i]) << "frame " << i;
    EXPECT_EQ(one.second, eight.second);
    // A minute of play that keeps changing the picture.
    EXPECT_GT(one.first.size(), 900u);
    EXPECT_GT(std::set<size_t>(one.first.begin(), one.first.end()).size(), 600u);
}

} // namespace
