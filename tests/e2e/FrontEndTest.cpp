// The front end played whole: new games, the main menu, the briefing.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "game/Tank.h"

namespace {

const char* sideName(int32_t side) {
    return side == 1 ? "Allied" : side == 2 ? "German" : "Soviet";
}

struct NewGameCase {
    const char* sideLabel;
    int32_t side;
    int32_t levelSteps; // times "Level" is chosen from Easy
    int32_t difficulty;
};

void PrintTo(const NewGameCase& c, std::ostream* os) {
    *os << c.sideLabel << ", level " << c.difficulty;
}

class NewGame : public ::testing::TestWithParam<NewGameCase> {};

// From a first start (no saved state): New Game, the level, the side; the saved
// state is that of a fresh campaign at front 5 before the first briefing shows.
TEST_P(NewGame, WritesTheFreshCampaign) {
    const NewGameCase c = GetParam();
    TempDataFolder data;
    GameRun game(data);
    const Tank* firstTank = nullptr;
    std::vector<int32_t> saved;
    std::vector<std::string> sideItems;
    const char* levels[] = {"Level: Easy  ", "Level: Medium", "Level: Hard  "};
    Driver d;
    d.choose("New Game", "New Game");
    d.when([](App& app) { return findMenu(app, "Allied Ace") != nullptr; },
           [&](App& app) {
               firstTank = app.player.get();
               sideItems = menuLabels(findMenu(app, "Allied Ace"));
           });
    for (int32_t i = 0; i < c.levelSteps; ++i) d.choose("Allied Ace", levels[i]);
    d.choose("Allied Ace", c.sideLabel);
    d.when(briefingShown, [&](App&) { saved = data.readSave(); });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();

    EXPECT_EQ(sideItems,
              (std::vector<std::string>{"Allied Ace", "German Ace", "Soviet Ace", "Level: Easy  ", "Back"}));
    EXPECT_EQ(saved, (std::vector<int32_t>{c.side, 5, c.difficulty, 0, 0, 0, 0, 40, 20, 20, 0, 0}));
    EXPECT_EQ(game.app().side, c.side);
    EXPECT_EQ(game.app().difficulty, c.difficulty);
    // The fresh start is Allied: choosing the Allies again keeps the tank, another side builds one.
    EXPECT_EQ(game.app().player.get() == firstTank, c.side == 1);
}

INSTANTIATE_TEST_SUITE_P(
    EverySideAndLevel, NewGame,
    ::testing::Values(NewGameCase{"Allied Ace", 1, 0, 0}, NewGameCase{"German Ace", 2, 1, 1},
                      NewGameCase{"Soviet Ace", 3, 2, 2}, NewGameCase{"German Ace", 2, 0, 0},
                      NewGameCase{"Soviet Ace", 3, 1, 1}, NewGameCase{"Allied Ace", 1, 2, 2}),
    [](const ::testing::TestParamInfo<NewGameCase>& info) {
        return std::string(sideName(info.param.side)) + "Level" + std::to_string(info.param.difficulty);
    });

struct BriefingCase {
    int32_t side, front;
    int32_t row, column;
    const char* ticker;
};

void PrintTo(const BriefingCase& c, std::ostream* os) {
    *os << sideName(c.side) << " at front " << c.front;
}

class Briefing : public ::testing::TestWithParam<BriefingCase> {};

// Resuming a campaign: the briefing picks the battle cell of the front line and
// runs the orders; it ends by itself once they have passed.
TEST_P(Briefing, PicksTheBattleAndShowsTheOrders) {
    const BriefingCase c = GetParam();
    TempDataFolder data;
    data.writeSave(savedCampaign(c.side, c.front));
    GameRun game(data);
    int32_t row = -1, column = -1;
    std::string ticker;
    Driver d;
    d.choose("New Game", "Resume");
    d.when(briefingShown, [&](App& app) {
        row = app.battleRow;
        column = app.battleColumn;
        Vtext* t = findTicker(app);
        if (t && t->getText()) ticker = t->getText()->text;
    });
    d.when(inMission, [](App&) {}); // no key: the briefing ends with its ticker
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(ticker, c.ticker);
}

INSTANTIATE_TEST_SUITE_P(
    FrontLines, Briefing,
    ::testing::Values(
        BriefingCase{
            1, 5, 6, 2,
            "ORDERS FROM ALLIED HQ... ADVANCE EAST AND CLEAR ENEMY FROM FAR BANK... DISABLE CONVOYS AND "
            "SCAVENGE SUPPLIES... 'NEVER SURRENDER!'"},
        BriefingCase{1, 4, 5, 3, "ORDERS FROM ALLIED HQ... ADVANCE EAST AND CLEAR ENEMY FROM FAR BANK..."},
        BriefingCase{2, 3, 4, 4, "ORDERS FROM BERLIN... ADVANCE WEST AND CLEAR ENEMY FROM FAR BANK..."},
        BriefingCase{2, 4, 4, 9, "ORDERS FROM BERLIN... ADVANCE EAST AND CLEAR ENEMY FROM FAR BANK..."},
        BriefingCase{
            3, 5, 4, 10,
            "ORDERS FROM COMRADE VORANK... ADVANCE WEST AND CLEAR ENEMY FROM FAR BANK... DISABLE CONVOYS AND "
            "SCAVENGE SUPPLIES... 'NOT ONE STEP BACK!'"}),
    [](const ::testing::TestParamInfo<BriefingCase>& info) {
        return std::string(sideName(info.param.side)) + "Front" + std::to_string(info.param.front);
    });

// "Sound: On" switches the sound off, relabels itself and saves; again, back on.
TEST(MainMenu, SoundTogglesRelabelsAndSaves) {
    TempDataFolder data;
    GameRun game(data);
    std::vector<std::string> labels;
    std::vector<int32_t> savedOff, savedOn;
    int32_t offFlag = -1;
    Driver d;
    d.choose("New Game", "Sound: On");
    d.when([](App& app) { return app.soundOff == 1; },
           [&](App& app) {
               labels = menuLabels(findMenu(app, "New Game"));
               savedOff = data.readSave();
               offFlag = app.soundOff;
           });
    d.choose("New Game", "Sound: Off");
    d.when([](App& app) { return app.soundOff == 0; }, [&](App&) { savedOn = data.readSave(); });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(offFlag, 1);
    EXPECT_EQ(labels, (std::vector<std::string>{"New Game", "Sound: Off", "Help", "About", "Exit"}));
    ASSERT_EQ(savedOff.size(), 12u);
    ASSERT_EQ(savedOn.size(), 12u);
    EXPECT_EQ(savedOff[5], 1);
    EXPECT_EQ(savedOn[5], 0);
}

// With a campaign in progress the menu offers Resume (highlighted) and back leaves it.
TEST(MainMenu, BackResumesACampaignInProgress) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    std::vector<std::string> labels;
    std::string highlighted;
    Driver d;
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; },
           [&](App& app) {
               labels = menuLabels(findMenu(app, "New Game"));
               highlighted = currentLabel(findMenu(app, "New Game"));
               press(app, kBack);
           });
    d.when(briefingShown, [](App&) {});
    ASSERT_EQ(game.play(d, 20000), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(labels, (std::vector<std::string>{"New Game", "Resume", "Sound: On", "Help", "About", "Exit"}));
    EXPECT_EQ(highlighted, "Resume");
}

// The help page: wrapped to 232 pixels, 4 from the left on a 240-pixel screen; down
// scrolls a page (whole lines but one) until the end is on screen, up back to
// the top and no further; taps in the top and bottom quarters scroll, one in
// the middle closes the page and the menu comes back.
TEST(HelpScreen, ScrollsByPagesAndCloses) {
    TempDataFolder data;
    {
        std::ofstream help(data.path() + "/help.txt");
        for (int i = 1; i <= 30; ++i)
            help << "Paragraph " << i
                 << ": drive with the arrows, aim with nine, look at the map with three, "
                 << "and ram the supply truck over for fuel, shells and repairs.\n";
    }
    GameRun game(data);
    std::vector<fixed> offsets;
    int32_t width = 0, left = -1, page = 0, height = 0;
    bool menuBack = false;
    auto helpText = [](App& app) -> Vtext* {
        for (Vsprite* n = app.m_firstChild.get(); n; n = n->m_next.get())
            if (auto* t = dynamic_cast<Vtext*>(n); t && t->m_depth == -2) return t;
        return nullptr;
    };
    auto note = [&](App& app) { offsets.push_back(helpText(app)->m_offsetY); };
    auto shown = [&](App& app) { return helpText(app) != nullptr && !app.hasKey(); };
    Driver d;
    d.choose("New Game", "Help");
    d.when(shown, [&](App& app) {
        Vtext* t = helpText(app);
        width = t->m_width;
        left = t->m_left;
        height = t->m_height;
        const int32_t lh = defaultFont->lineHeight();
        page = (app.m_height / lh - 1) * lh;
        note(app);
        press(app, kDown);
    });
    // Each step notes the page's offset, then acts: a key, or (tapY not 0) a tap at (100, tapY).
    auto step = [&](int32_t key, int32_t tapY) {
        d.when(
            shown,
            [&, key, tapY](App& app) {
                note(app);
                if (tapY) {
                    app.input().tap(100, tapY, true);
                    app.input().tap(100, tapY, false);
                } else {
                    press(app, key);
                }
            },
            100);
    };
    for (int i = 0; i < 4; ++i) step(kDown, 0);
    for (int i = 0; i < 6; ++i) step(kUp, 0);
    step(0, 310); // the bottom quarter: down
    step(0, 160); // the middle: close
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; }, [&](App&) { menuBack = true; });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_LE(width, 232); // wrapped to 232: the widest line
    EXPECT_GT(width, 200);
    EXPECT_EQ(left, 4);
    ASSERT_GT(page, 0);
    ASSERT_GT(height, 320 + 2 * page); // three pages at least
    // Down: a page at a time while the text's end is below the screen.
    std::vector<fixed> expected{0};
    fixed y = 0;
    for (int i = 0; i < 5; ++i) {
        if (height + (y >> 15) > 320) y -= page << 15;
        expected.push_back(y);
    }
    for (int i = 0; i < 6; ++i) {
        if (y < 0) y += page << 15;
        expected.push_back(y);
    }
    expected.push_back(-(page << 15)); // after the bottom-quarter tap
    ASSERT_EQ(offsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(offsets[i], expected[i]) << "step " << i;
    EXPECT_TRUE(menuBack);
}

// A help page shown again is drawn whole, as it was first shown: the first page
// after a page down and back up is the first page, pixel for pixel, the text's
// drop shadow included where the page's redraw is cut into bands.
TEST(HelpScreen, APageShownAgainIsThePageFirstShown) {
    TempDataFolder data;
    GameRun game(data);
    // The help page is up at `offset` with no key waiting; -1 stands for any page
    // after the first.
    auto shownAt = [](fixed offset) {
        return [offset](App& app) {
            for (Vsprite* n = app.m_firstChild.get(); n; n = n->m_next.get())
                if (auto* t = dynamic_cast<Vtext*>(n); t && t->m_depth == -2 && !app.hasKey())
                    return offset < 0 ? t->m_offsetY < 0 : t->m_offsetY == offset;
            return false;
        };
    };
    auto screen = [&game] {
        std::vector<uint32_t> pixels = game.run().display()->screen();
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    };
    std::vector<uint32_t> first, again;
    Driver d;
    d.choose("New Game", "Help");
    // Each page is given half a second: its rows are wiped in by then.
    d.when(
        shownAt(0),
        [&](App& app) {
            first = screen();
            press(app, 4);
        },
        500);
    d.when(
        shownAt(-1), [](App& app) { press(app, 3); }, 500);
    d.when(
        shownAt(0), [&](App&) { again = screen(); }, 500);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    ASSERT_EQ(first.size(), 240u * 320u);
    ASSERT_EQ(again.size(), first.size());
    int32_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i) differing += first[i] != again[i];
    EXPECT_EQ(differing, 0);
}

// The about panel: the title and the legal lines, each inside the panel and
// the panel on the screen, on the large and the small layout; a key closes it.
TEST(AboutPanel, FitsTheScreenAndCloses) {
    struct Case {
        int32_t width, height;
        const char* device;
    };
    for (Case c : {Case{240, 320, "PocketPC"}, Case{176, 220, "Smartphone"}}) {
        TempDataFolder data;
        GameRun game(data);
        game.options.width = c.width;
        game.options.height = c.height;
        game.options.deviceName = c.device;
        std::vector<std::string> lines;
        bool inside = true, menuBack = false;
        auto panelOf = [](App& app) -> Vsprite* {
            for (Vsprite* n = app.m_firstChild.get(); n; n = n->m_next.get())
                if (n->m_depth == -2 && n->m_fillColour == kPanelColour) return n;
            return nullptr;
        };
        Driver d;
        d.choose("New Game", "About");
        d.when([panelOf](App& app) { return panelOf(app) != nullptr; },
               [&](App& app) {
                   Vsprite* panel = panelOf(app);
                   inside = panel->m_left >= 0 && panel->m_right <= c.width;
                   for (Vsprite* n = panel->m_firstChild.get(); n; n = n->m_next.get()) {
                       auto* t = dynamic_cast<Vtext*>(n);
                       if (!t) continue;
                       lines.push_back(t->getText()->text);
                       inside = inside && t->m_left >= panel->m_left && t->m_right <= panel->m_right;
                   }
                   press(app, kFire);
               },
               200);
        d.when([](App& app) { return findMenu(app, "New Game") != nullptr; }, [&](App&) { menuBack = true; });
        ASSERT_EQ(game.play(d), 0);
        ASSERT_TRUE(d.finished()) << c.device << " stuck at step " << d.position();
        ASSERT_EQ(lines.size(), 1u + App::kLegalLineCount) << c.device;
        EXPECT_EQ(lines[0], "Korvane v 1.0");
        EXPECT_EQ(lines.back(), App::kLegalLines[App::kLegalLineCount - 1]);
        EXPECT_TRUE(inside) << c.device;
        EXPECT_TRUE(menuBack) << c.device;
    }
}

// Quitting while the side menu is up keeps the campaign that was saved.
TEST(SideMenu, QuittingThereKeepsTheCampaign) {
    TempDataFolder data;
    data.writeSave(savedCampaign(2, 7, 1));
    GameRun game(data);
    Driver d;
    d.choose("New Game", "New Game");
    d.when([](App& app) { return findMenu(app, "Allied Ace") != nullptr; }, [](App&) {}, 300);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished());
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(saved[1], 7);
    EXPECT_EQ(saved[2], 1);
}

} // namespace
