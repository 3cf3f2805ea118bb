// Missions played whole: outcomes and the front, resuming, taps, aim mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "game/GameWorld.h"
#include "game/Tank.h"
#include "game/Truck.h"

namespace {

// Resume the saved campaign and leave the briefing with fire.
Driver& startMission(Driver& d) {
    return d.choose("New Game", "Resume").leaveBriefing();
}

int32_t count(const std::vector<std::string>& waves, const char* name) {
    return static_cast<int32_t>(std::count(waves.begin(), waves.end(), name));
}

struct OutcomeCase {
    int32_t side;
    bool win;
    int32_t frontBefore, frontAfter;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << "side " << c.side << (c.win ? " wins" : " loses") << " at front " << c.frontBefore;
}

class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

// A mission whose last enemy is destroyed is won, one whose player runs dry is
// lost; the front moves by one, the Allied and Soviet sides down by winning,
// the German side up, and the next briefing follows with the state saved.
TEST_P(Outcome, MovesTheFrontAndSaves) {
    const OutcomeCase c = GetParam();
    TempDataFolder data;
    data.writeSave(savedCampaign(c.side, c.frontBefore));
    GameRun game(data);
    std::vector<int32_t> saved;
    bool playedOn = false;
    Driver d;
    startMission(d);
    d.inMissionDo(
        [&](App& app) {
            if (c.win)
                destroyTheLastEnemy(app);
            else
                app.player->fuel = 0;
        },
        500);
    // The outcome is played out for two seconds before the fade.
    d.when([](App& app) { return !app.driveHints->hasParent() && !app.aimHints->hasParent(); },
           [&](App& app) { playedOn = inMission(app); });
    d.when(briefingShown, [&](App&) { saved = data.readSave(); });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_TRUE(playedOn);
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[0], c.side);
    EXPECT_EQ(saved[1], c.frontAfter);
    EXPECT_EQ(game.app().front, c.frontAfter);
    // The finished mission is not resumed: the place is cleared in memory after the save.
    EXPECT_EQ(game.app().getEntry(10), 0);
    std::vector<std::string> waves = game.run().display()->waves();
    EXPECT_EQ(count(waves, "music3"), c.win ? 2 : 1); // the start, and a win
    if (c.win) {
        EXPECT_GE(count(waves, "stinger"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySide, Outcome,
                         ::testing::Values(OutcomeCase{1, true, 3, 2}, OutcomeCase{2, true, 3, 4},
                                           OutcomeCase{3, true, 3, 2}, OutcomeCase{1, false, 3, 4},
                                           OutcomeCase{2, false, 3, 2}, OutcomeCase{3, false, 6, 7}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                             const int32_t side = info.param.side;
                             return std::string(side == 1   ? "Allied"
                                                : side == 2 ? "German"
                                                            : "Soviet") +
                                    (info.param.win ? "Wins" : "Loses") + "AtFront" +
                                    std::to_string(info.param.frontBefore);
                         });

// Quitting in the middle of a mission saves the place and the enemies left;
// the next start resumes there without the fresh-mission top-ups.
TEST(Mission, AnInterruptedMissionResumes) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 4, 1));
    fixed quitX = 0, quitZ = 0;
    {
        GameRun first(data);
        Driver d;
        startMission(d);
        d.inMissionDo([](App& app) { press(app, kUp); }, 300); // drive off a little
        d.inMissionDo(
            [](App& app) {
                enemiesLeft = 7;
                app.player->rounds = 3;
            },
            1500);
        d.inMissionDo([](App&) {}, 200);
        ASSERT_EQ(first.play(d), 0);
        ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
        quitX = first.app().player->m_x;
        quitZ = first.app().player->m_z;
    }
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[3], 7);
    EXPECT_EQ(saved[9], 3);
    EXPECT_EQ(saved[10], quitX >> 15);
    EXPECT_EQ(saved[11], quitZ >> 15);
    ASSERT_NE(saved[10], 0);

    GameRun second(data);
    fixed x = 0, z = 0;
    int32_t enemies = -1, rounds = -1;
    uint32_t resumedAt = 0, playingAt = 0;
    Driver d;
    d.choose("New Game", "Resume");
    d.when([](App& app) { return !menuShown(app); }, [&](App&) { resumedAt = second.run().elapsed(); });
    d.inMissionDo([&](App& app) {
        playingAt = second.run().elapsed();
        x = app.player->m_x;
        z = app.player->m_z;
        enemies = enemiesLeft;
        rounds = app.player->rounds;
    });
    ASSERT_EQ(second.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    // The interrupted mission goes on straight from the menu: no orders to wait for.
    EXPECT_LT(playingAt - resumedAt, 300u);
    EXPECT_EQ(x, saved[10] << 15);
    EXPECT_EQ(z, saved[11] << 15);
    EXPECT_EQ(enemies, 7);
    EXPECT_EQ(rounds, 3);
}

// A mission left by quitting is not lost when a later start goes no further
// than the main menu: its saves there (the sound switch, Exit) keep the place
// and the enemy count, and the start after that resumes the mission.
TEST(Mission, AMissionSurvivesAStartThatQuitsFromTheMainMenu) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 4, 1));
    {
        GameRun first(data);
        Driver d;
        startMission(d);
        d.inMissionDo([](App& app) { press(app, kUp); }, 300);
        d.inMissionDo([](App&) { enemiesLeft = 7; }, 1500);
        d.inMissionDo([](App&) {}, 200);
        ASSERT_EQ(first.play(d), 0);
        ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    }
    const std::vector<int32_t> interrupted = data.readSave();
    ASSERT_EQ(interrupted.size(), 12u);
    ASSERT_NE(interrupted[10], 0);
    ASSERT_EQ(interrupted[3], 7);

    {
        GameRun menuOnly(data);
        Driver d;
        d.choose("New Game", "Sound: On").choose("New Game", "Exit");
        ASSERT_EQ(menuOnly.play(d), 0);
        ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    }
    std::vector<int32_t> expected = interrupted;
    expected[5] = 1; // the sound switch, and nothing else, changed
    EXPECT_EQ(data.readSave(), expected);

    GameRun third(data);
    fixed x = 0, z = 0;
    int32_t enemies = -1;
    Driver d;
    d.choose("New Game", "Resume");
    d.inMissionDo([&](App& app) {
        x = app.player->m_x;
        z = app.player->m_z;
        enemies = enemiesLeft;
    });
    ASSERT_EQ(third.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(x, interrupted[10] << 15);
    EXPECT_EQ(z, interrupted[11] << 15);
    EXPECT_EQ(enemies, 7);
}

// A battlefield without grass cannot hold up the game: the start search gives
// up, says so, and the mission starts at the first place it drew.
TEST(Mission, StartSearchGivesUpWithoutGrass) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    bool started = false;
    fixed x = -1, z = -1;
    Driver d;
    d.choose("New Game", "Resume");
    // Before the mission is set up, every region of the drawing turns to water.
    d.when(briefingShown, [](App& app) {
        for (int32_t i = 0; i < app.map->values.length; ++i) app.map->values[i] = 0x0000FF;
    });
    d.leaveBriefing();
    d.when([](App& app) { return !app.briefingScreen && app.view3d->hasParent(); },
           [&](App& app) {
               started = true;
               x = app.player->m_x;
               z = app.player->m_z;
           });
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(game.play(d), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_TRUE(started);
    EXPECT_NE(said.find("no flat grass"), std::string::npos) << said;
    // Allied: the strip runs from x 41.0 over 200.0, z 41.0 over 430.0.
    EXPECT_GE(x, 0x148000);
    EXPECT_LE(x, 0x148000 + 0x640000);
    EXPECT_GE(z, 0x148000);
    EXPECT_LE(z, 0x148000 + 0xD70000);
}

// Quitting while a won mission plays out: the front has moved once, and the
// next start goes to the briefing of the new front, not back into the mission.
TEST(Mission, QuittingDuringThePlayOutDoesNotResumeIt) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    {
        GameRun first(data);
        Driver d;
        startMission(d);
        d.inMissionDo(destroyTheLastEnemy, 500);
        d.when([](App& app) { return !app.driveHints->hasParent() && !app.aimHints->hasParent(); },
               [](App&) {}, 300);
        ASSERT_EQ(first.play(d), 0);
        ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    }
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[1], 2);
    EXPECT_EQ(saved[10], 0);

    GameRun second(data);
    int32_t front = -1;
    Driver d;
    d.choose("New Game", "Resume");
    d.when(
        briefingShown, [&](App& app) { front = app.front; }, 300);
    ASSERT_EQ(second.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(front, 2);
}

// A tipped truck hands over one unit every 0.2 s while it has any: half a fuel
// unit, two rounds and one point of repair each, with the panel shown.
TEST(Mission, TippedTruckSuppliesThePlayer) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    fixed fuel = 0;
    int32_t rounds = 0, damage = 0, shownFuel = -1, shownRounds = -1, shownArmour = -1;
    bool panel = false;
    Driver d;
    startMission(d);
    d.inMissionDo(
        [](App& app) {
            // The enemies wait far away, so nothing else changes the player.
            for (Ref<Tank>& enemy : app.missionEnemies) {
                enemy->damage = -1;
                enemy->timer = -1000000;
                enemy->detach();
                enemy->moveAway();
            }
            app.player->fuel = 0x28000;
            app.player->rounds = 3;
            app.player->damage = 45;
            app.truck->tipped = 1;
            app.truck->supplies = 3;
            app.truck->timer = 0;
        },
        300);
    d.when([](App& app) { return app.truck->supplies == 0; },
           [&](App& app) {
               fuel = app.player->fuel;
               rounds = app.player->rounds;
               damage = app.player->damage;
               panel = app.hud->hasParent();
               shownFuel = app.fuelLine->getNumber();
               shownRounds = app.roundsLine->getNumber();
               shownArmour = app.armorLine->getNumber();
           });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(fuel, 0x28000 + 3 * 0x4000);
    EXPECT_EQ(rounds, 3 + 3 * 2);
    EXPECT_EQ(damage, 45 - 3);
    EXPECT_TRUE(panel);
    EXPECT_EQ(shownFuel, (0x28000 + 3 * 0x4000) >> 15);
    EXPECT_EQ(shownRounds, 9);
    EXPECT_EQ(shownArmour, 50 - 42);
}

// A fresh mission asks for 5 x level + |5 - front| + 5 enemies.
TEST(Mission, EnemyCountFollowsLevelAndFront) {
    struct Case {
        int32_t difficulty, front, enemies;
    };
    for (Case c : {Case{0, 5, 5}, Case{2, 1, 19}, Case{1, 8, 13}}) {
        TempDataFolder data;
        data.writeSave(savedCampaign(1, c.front, c.difficulty));
        GameRun game(data);
        int32_t enemies = -1, spawned = 0;
        Driver d;
        startMission(d);
        d.inMissionDo([&](App& app) {
            enemies = enemiesLeft;
            for (Vsprite* n = app.m_firstChild.get(); n; n = n->m_next.get()) {
                auto* tank = dynamic_cast<Tank*>(n);
                if (tank && tank->target.get() == app.player.get() && tank->maxDamage == 2) ++spawned;
            }
        });
        ASSERT_EQ(game.play(d), 0);
        ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
        EXPECT_EQ(enemies, c.enemies) << "level " << c.difficulty << " front " << c.front;
        EXPECT_EQ(spawned, c.difficulty + 1) << "level " << c.difficulty;
    }
}

// Taps outside the hint bar close the panel and steer by thirds of the
// screen; a tap on the bar's closed "Menu" button opens the panel.
TEST(Mission, TapsMapToDirectionsByThirds) {
    struct Case {
        int32_t x, y, command;
    };
    // 240 x 320: thirds at x 80 / 160 and y 106 / 212.
    const Case cases[] = {{5, 5, kUp},        {235, 100, kUp},    {120, 105, kUp},    {5, 160, kLeft},
                          {79, 300, kLeft},   {161, 160, kRight}, {235, 110, kRight}, {120, 213, kDown},
                          {100, 300, kDown},  {120, 160, kFire},  {80, 106, kFire},   {160, 212, kFire},
                          {230, 314, kDigit0}};
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    std::vector<int32_t> got;
    bool panelAfterBar = false;
    Driver d;
    startMission(d);
    d.inMissionDo([](App&) {}, 500);
    for (const Case& c : cases) {
        d.when([](App& app) { return inMission(app) && app.player->command == 0 && !app.hasKey(); },
               [c](App& app) { app.input().tap(c.x, c.y, true); }, 130);
        d.when([](App& app) { return app.player->command != 0; },
               [&](App& app) {
                   got.push_back(app.player->command);
                   app.input().release(kFire);
                   panelAfterBar = app.panelOpen != 0;
               });
    }
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], cases[i].command) << "tap at " << cases[i].x << ", " << cases[i].y;
    EXPECT_TRUE(panelAfterBar);
}

// In aim mode, holding up (or "2") with no new key for more than a second
// drives again by itself, with the mode sound; without a held key it stays.
TEST(Mission, AimModeReturnsToDrivingAfterASecondOfHeldUp) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    uint32_t heldAt = 0, droveAt = 0, idleAim = 0;
    Driver d;
    startMission(d);
    d.inMissionDo([](App& app) { press(app, kDigit9); }, 300);
    d.when([](App& app) { return app.player->aimMode == 1; }, [](App&) {});
    // Nothing held: aim mode stays for two seconds.
    d.when([](App& app) { return app.player->aimMode == 1; }, [&](App&) { idleAim = 1; }, 2000);
    d.when([](App&) { return true; },
           [&](App& app) {
               app.input().press(kUp);
               heldAt = game.run().elapsed();
           });
    d.when([](App& app) { return app.player->aimMode == 0; },
           [&](App& app) {
               droveAt = game.run().elapsed();
               app.input().release(kUp);
           });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(idleAim, 1u);
    EXPECT_GT(droveAt - heldAt, 1000u);
    EXPECT_LT(droveAt - heldAt, 1400u);
    EXPECT_EQ(count(game.run().display()->waves(), "stinger5"), 2);
}

// "3" switches to the map seen from above and back; from aim mode it drives
// again, with the driving hints.
TEST(Mission, MapViewAndBack) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    bool map = false, driving = false, driveBar = false, back = false;
    angle tilt = 0;
    Driver d;
    startMission(d);
    d.inMissionDo([](App& app) { press(app, kDigit9); }, 300);
    d.when([](App& app) { return app.player->aimMode == 1 && app.aimHints->hasParent(); },
           [](App& app) { press(app, kDigit3); }, 200);
    d.when([](App& app) { return app.map->hasParent(); },
           [&](App& app) {
               map = !app.view3d->hasParent();
               tilt = app.tilt;
               driving = app.player->aimMode == 0;
               driveBar = app.driveHints->hasParent() && !app.aimHints->hasParent();
               press(app, kDigit3);
           },
           300);
    d.when([](App& app) { return app.view3d->hasParent(); },
           [&](App& app) { back = !app.map->hasParent() && app.tilt == 0; }, 200);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_TRUE(map);
    EXPECT_EQ(tilt, -8192);
    EXPECT_TRUE(driving);
    EXPECT_TRUE(driveBar);
    EXPECT_TRUE(back);
}

// A new screen size during a mission: the terrain view follows and the hint
// bar moves to the new bottom right corner; the game goes on.
TEST(Mission, FollowsAResize) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    int32_t viewWidth = 0, viewHeight = 0, barRight = 0, barBottom = 0;
    Driver d;
    startMission(d);
    d.inMissionDo([](App& app) { app.input().resize(320, 240); }, 300);
    d.inMissionDo(
        [&](App& app) {
            viewWidth = app.view3d->m_width;
            viewHeight = app.view3d->m_height;
            barRight = app.driveHints->m_right;
            barBottom = app.driveHints->m_top + app.driveHints->m_firstChild->m_height;
        },
        300);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(game.app().m_width, 320);
    EXPECT_EQ(viewWidth, 320);
    EXPECT_EQ(viewHeight, 240);
    EXPECT_EQ(barRight, 320);
    EXPECT_EQ(barBottom, 240);
}

// With the hint bar open, holding select on a movement item repeats it once
// no new key came for half a second: "2 Go" keeps the tank accelerating.
TEST(Mission, HeldSelectRepeatsAMovementItem) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    std::string item;
    uint32_t heldAt = 0, repeatedAt = 0;
    fixed speedThen = 0, speedLater = 0;
    Driver d;
    startMission(d);
    d.inMissionDo([](App& app) { press(app, kDigit0); }, 300);
    // From "9 Aim", six items up is "2 Go".
    for (int i = 0; i < 6; ++i)
        d.when([](App& app) { return app.panelOpen && !app.hasKey(); }, [](App& app) { press(app, kUp); },
               100);
    d.when([](App& app) { return !app.hasKey(); },
           [&](App& app) {
               item = app.driveHints->currentLeaf()->m_tag == kDigit2 ? "2" : "?";
               app.input().press(kFire);
               heldAt = game.run().elapsed();
           },
           100);
    d.when([&](App& app) { return game.run().elapsed() - heldAt > 100 && app.player->command == kDigit2; },
           [&](App& app) {
               repeatedAt = game.run().elapsed();
               speedThen = app.player->speed;
           });
    d.when([](App&) { return true; }, [&](App& app) { speedLater = app.player->speed; }, 500);
    d.when([](App&) { return true; }, [](App& app) { app.input().release(kFire); });
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_EQ(item, "2");
    EXPECT_GT(repeatedAt - heldAt, 500u);
    EXPECT_LT(repeatedAt - heldAt, 700u);
    EXPECT_GT(speedLater, speedThen);
}

// "0" opens the panel, "0" again the main menu; Resume goes back to the mission.
TEST(Mission, ZeroOpensThePanelThenTheMenu) {
    TempDataFolder data;
    data.writeSave(savedCampaign(1, 3));
    GameRun game(data);
    bool panel = false, hud = false, menu = false, back = false;
    Driver d;
    startMission(d);
    d.inMissionDo([](App& app) { press(app, kDigit0); }, 300);
    d.when([](App& app) { return app.panelOpen != 0; },
           [&](App& app) {
               panel = true;
               hud = app.hud->hasParent();
               press(app, kDigit0);
           },
           100);
    d.when([](App& app) { return findMenu(app, "New Game") != nullptr; }, [&](App&) { menu = true; });
    d.choose("New Game", "Resume");
    d.inMissionDo([&](App& app) { back = app.panelOpen == 0 && app.driveHints->hasParent(); }, 200);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
    EXPECT_TRUE(panel);
    EXPECT_TRUE(hud);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(back);
}

} // namespace
