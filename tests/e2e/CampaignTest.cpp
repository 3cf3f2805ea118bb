// Campaigns played over several missions, across runs, to their end.
#include <gtest/gtest.h>

#include <array>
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

// Winning the last Allied battle (front 1) brings the front to 0: the briefing
// finds no battle and shows no orders, the campaign-end screen follows (with its
// overlay: Allied side, last battle in column 6), and the campaign restarts at 0,
// where the main menu has no Resume and ignores back.
TEST(Campaign, WinningTheLastBattleEndsTheCampaign) {
    TempDataFolder data;
    data.writeSave({1, 1, 0, 0, 0, 0, 0, 40, 20, 20, 0, 0});
    GameRun game(data);
    bool ticker = true;
    int32_t columnAtEnd = -1;
    bool endScreen = false, overlay = false;
    std::vector<int32_t> savedAtEnd;
    std::vector<std::string> labels;
    bool stillInMenu = false;
    Driver d;
    d.choose("New Game", "Resume").leaveBriefing();
    d.inMissionDo(destroyTheLastEnemy, 500);
    d.when([](App& app) { return briefingShown(app) && app.front == 0; },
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
               press(app, 5);
           },
           700);
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; },
           [&](App& app) {
               savedAtEnd = data.readSave();
               labels = menuLabels(findMenu(app, "New Game"));
               press(app, 7);
           });
    d.when([](App&) { return true; }, [](App& app) { press(app, 48); }, 300);
    d.when([](App&) { return true; }, [&](App& app) { stillInMenu = findMenu(app, "New Game") != nullptr; },
           300);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_FALSE(ticker);
    EXPECT_TRUE(endScreen);
    EXPECT_TRUE(overlay);
    EXPECT_EQ(columnAtEnd, 6);
    ASSERT_EQ(savedAtEnd.size(), 12u);
    EXPECT_EQ(savedAtEnd[1], 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"New Game", "Sound: On", "Help", "About", "Exit"}));
    EXPECT_TRUE(stillInMenu);
}

} // namespace
