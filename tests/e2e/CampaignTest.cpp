// Campaigns played over several missions, across runs, to their end.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "game/GameWorld.h"
#include "game/Tank.h"

namespace {

void runDry(App& app) {
    app.player->fuel = 0;
}

// A new Allied campaign from a first start: two missions won, one lost, and the
// next start resumes at the front and the fresh mission where the first run left.
TEST(Campaign, SeveralMissionsThenASecondRunResumes) {
    TempDataFolder data;
    std::vector<int32_t> fronts;
    {
        GameRun first(data);
        Driver d;
        d.choose("New Game", "New Game").choose("Allied Ace", "Allied Ace");
        for (auto outcome : {destroyTheLastEnemy, destroyTheLastEnemy, runDry}) {
            d.leaveBriefing();
            d.inMissionDo([&fronts](App& app) { fronts.push_back(app.front); }, 0);
            d.inMissionDo(outcome, 1000);
        }
        d.when(
            briefingShown, [&fronts](App& app) { fronts.push_back(app.front); }, 500);
        ASSERT_EQ(first.play(d), 0);
        ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    }
    EXPECT_EQ(fronts, (std::vector<int32_t>{5, 4, 3, 4}));
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[1], 4);
    EXPECT_EQ(saved[10], 0); // between missions

    GameRun second(data);
    std::vector<std::string> labels;
    int32_t row = -1, column = -1, enemies = -1;
    Driver d;
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; },
           [&](App& app) { labels = menuLabels(findMenu(app, "New Game")); });
    d.choose("New Game", "Resume");
    d.when(briefingShown, [&](App& app) {
        row = app.battleRow;
        column = app.battleColumn;
    });
    d.leaveBriefing();
    d.inMissionDo([&](App&) { enemies = enemiesLeft; });
    ASSERT_EQ(second.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(labels, (std::vector<std::string>{"New Game", "Resume", "Sound: On", "Help", "About", "Exit"}));
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(enemies, 6); // level 0 at front 4: 0 + 1 + 5
}

struct EndCase {
    int32_t side, front;
    bool missionFirst; // win a mission first (its front is the one before the end)
    int32_t endFront;  // the front of the briefing that finds no battle
    bool overlay;      // the campaign-end overlay: German side, or last battle in column 6, not both
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << "side " << c.side << " at front " << c.front;
}

class CampaignEnd : public ::testing::TestWithParam<EndCase> {};

// A briefing with a single front marker shows no orders, and the campaign-end
// screen follows once it is left (the overlay by side and the last battle's
// column, still 6); the campaign restarts at 0, where the main menu has no
// Resume and ignores back. Allied: winning the battle of front 1 leads there.
// German: front 1 has a battle cell but no next line.
TEST_P(CampaignEnd, ShowsTheEndAndRestarts) {
    const EndCase c = GetParam();
    TempDataFolder data;
    data.writeSave(savedCampaign(c.side, c.front));
    GameRun game(data);
    bool ticker = true;
    int32_t columnAtEnd = -1;
    bool endScreen = false, overlay = false;
    std::vector<int32_t> savedAtEnd;
    std::vector<std::string> labels;
    bool stillInMenu = false;
    Driver d;
    d.choose("New Game", "Resume");
    if (c.missionFirst) d.leaveBriefing().inMissionDo(destroyTheLastEnemy, 500);
    d.when([&c](App& app) { return briefingShown(app) && app.front == c.endFront; },
           [&](App& app) { ticker = findTicker(app) != nullptr; });
    d.leaveBriefing();
    auto showing = [](App& app, int32_t picture) {
        for (Vsprite* n = app.m_firstChild.get(); n; n = n->m_next.get())
            if (n->m_pictureIndex == picture) return true;
        return false;
    };
    d.when([showing](App& app) { return showing(app, 37); },
           [&](App& app) {
               endScreen = true;
               overlay = showing(app, 38);
               columnAtEnd = app.battleColumn;
               press(app, kFire);
           },
           700);
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; },
           [&](App& app) {
               savedAtEnd = data.readSave();
               labels = menuLabels(findMenu(app, "New Game"));
               press(app, kBack);
           });
    d.when([](App&) { return true; }, [](App& app) { press(app, kDigit0); }, 300);
    d.when([](App&) { return true; }, [&](App& app) { stillInMenu = findMenu(app, "New Game") != nullptr; },
           300);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_FALSE(ticker);
    EXPECT_TRUE(endScreen);
    EXPECT_EQ(overlay, c.overlay);
    EXPECT_EQ(columnAtEnd, 6);
    ASSERT_EQ(savedAtEnd.size(), 12u);
    EXPECT_EQ(savedAtEnd[0], c.side);
    EXPECT_EQ(savedAtEnd[1], 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"New Game", "Sound: On", "Help", "About", "Exit"}));
    EXPECT_TRUE(stillInMenu);
}

INSTANTIATE_TEST_SUITE_P(LastBattles, CampaignEnd,
                         ::testing::Values(EndCase{1, 1, true, 0, true}, EndCase{2, 1, false, 1, false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return info.param.side == 1 ? std::string("Allied") : std::string("German");
                         });

} // namespace
