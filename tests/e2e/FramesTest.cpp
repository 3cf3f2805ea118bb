// What a player sees: frames of a headless run written as PNG and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/GameRun.h"
#include "game/Tank.h"

namespace {

std::string framePath(const std::string& folder, int32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", frame);
    return (std::filesystem::path(folder) / name).string();
}

// Screen rectangle of a node as the last layout left it.
struct Box {
    int32_t left, top, right, bottom;
};
Box boxOf(const Vsprite* node) {
    return {node->m_left, node->m_top, node->m_right, node->m_bottom};
}

uint32_t channel(uint32_t c, int shift) {
    return (c >> shift) & 0xFF;
}

class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        // Every frame of the run is written; the driver notes which one shows what.
        game.options.dumpFolder = data.path() + "/frames";
        game.options.dumpEvery = 1;
    }

    int32_t frameNow() { return game.run().framesPlayed(); }
    Frame frame(int32_t n) { return readPng(framePath(game.options.dumpFolder, n)); }

    TempDataFolder data;
    GameRun game{data};
};

TEST_F(Frames, SplashMenuBriefingMissionAndMap) {
    data.writeSave({1, 5, 0, 0, 0, 0, 0, 40, 20, 20, 0, 0});
    int32_t splash = -1, menu = -1, briefing = -1, mission = -1, mapView = -1;
    std::vector<Box> items;
    Box menuBox{};
    Driver d;
    // The first wait is the splash's three-second hold.
    d.when([](App&) { return true; }, [&](App&) { splash = frameNow(); });
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; },
           [&](App& app) {
               menu = frameNow();
               Vmenu* m = findMenu(app, "New Game");
               menuBox = boxOf(m);
               for (Vsprite* row = m->m_firstChild.get(); row; row = row->m_next.get())
                   items.push_back(boxOf(row));
           },
           300);
    d.choose("New Game", "Resume");
    d.when(
        briefingShown, [&](App&) { briefing = frameNow(); }, 600);
    d.leaveBriefing();
    d.inMissionDo([&](App&) { mission = frameNow(); }, 1500);
    d.inMissionDo([](App& app) { press(app, kDigit3); });
    d.when([](App& app) { return app.map->hasParent(); }, [&](App&) { mapView = frameNow(); }, 500);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();

    // The splash: a picture, not a blank or single-colour screen.
    Frame s = frame(splash);
    ASSERT_EQ(s.width, 240);
    ASSERT_EQ(s.height, 320);
    EXPECT_GT(s.colours(0, 0, 240, 320), 50);

    // The main menu: six items stacked top to bottom in a centred column, each
    // showing its label (bright text on its button).
    Frame m = frame(menu);
    ASSERT_EQ(m.width, 240);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_LE(std::abs(menuBox.left + menuBox.right - 240), 2);
    EXPECT_LE(std::abs(menuBox.top + menuBox.bottom - 320), 2);
    for (size_t i = 0; i < items.size(); ++i) {
        const Box& b = items[i];
        ASSERT_GE(b.left, 0);
        ASSERT_LE(b.right, 240);
        ASSERT_GT(b.bottom, b.top);
        if (i > 0) {
            EXPECT_GE(b.top, items[i - 1].bottom - 1) << "item " << i;
        }
        EXPECT_GT(m.brightPixels(b.left, b.top, b.right, b.bottom, 120), 15) << "item " << i;
        EXPECT_GT(m.colours(b.left, b.top, b.right, b.bottom), 10) << "item " << i;
    }
    // Beside the column the briefing map shows, not menu text.
    EXPECT_GT(m.colours(0, 0, menuBox.left, 320), 20);

    // The briefing: the map fills the picture area, and the orders run along the bottom.
    Frame b = frame(briefing);
    EXPECT_GT(b.colours(0, 40, 240, 280), 100);
    EXPECT_GT(b.brightPixels(0, 320 - 38, 240, 320 - 20, 200), 10);

    // The mission in 3D: sky above (blue the strongest channel), ground below,
    // and the hint bar's button in the bottom right corner.
    Frame v = frame(mission);
    EXPECT_GT(v.colours(0, 0, 240, 320), 200);
    uint32_t sky = v.at(120, 5);
    EXPECT_GT(channel(sky, 0), channel(sky, 16));
    EXPECT_GT(channel(sky, 0), channel(sky, 8));
    uint32_t ground = v.at(20, 300);
    EXPECT_NE(ground, sky);
    EXPECT_GT(v.colours(200, 290, 240, 320), 10);

    // The map view: the battlefield from above, unlike the 3D view, with no sky band.
    Frame p = frame(mapView);
    EXPECT_GT(p.colours(0, 0, 240, 320), 50);
    int32_t differing = 0;
    for (int32_t y = 0; y < 320; y += 4)
        for (int32_t x = 0; x < 240; x += 4) differing += p.at(x, y) != v.at(x, y);
    EXPECT_GT(differing, 240 * 320 / 16 / 2);
    EXPECT_NE(p.at(120, 5), sky);
}

} // namespace
