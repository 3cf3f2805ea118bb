// The player assists in whole missions: each shows when due, and each one
// switched off alone leaves its part of the frame as the original draws it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "e2e/GameRun.h"
#include "game/GameTexts.h"
#include "game/GameWorld.h"
#include "game/GunSight.h"
#include "game/Tank.h"
#include "game/Truck.h"
#include "math/SineTable.h"

#include "PictureNumbers.h"

namespace {

Driver& startMission(Driver& d) {
    return d.choose("New Game", "Resume").leaveBriefing();
}

// Plays a mission of `side`'s saved campaign at front 3 with every assist on
// but `off`: `steps` adds what happens once the briefing is left.
void playMission(int32_t side, uint32_t off, const std::function<void(Driver&, GameRun&)>& steps) {
    TempDataFolder data;
    data.writeSave(savedCampaign(side, 3));
    GameRun game(data);
    game.options.assistsOff = off;
    Driver d;
    startMission(d);
    steps(d, game);
    ASSERT_EQ(game.play(d), 0);
    ASSERT_TRUE(d.finished()) << "stuck at step " << d.position();
}

// The App's frame pixel (0xRRGGBB).
uint32_t pixel(App& app, int32_t x, int32_t y) {
    return static_cast<uint32_t>(app.m_store[x + y * app.m_width]) & 0xFFFFFF;
}

// Pixels within 40 of colour `rgb` on every channel in the half-open rectangle
// of the App's frame (the font's smoothing leaves few of the exact colour).
int32_t pixelsNear(App& app, uint32_t rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int32_t>((a >> shift) & 0xFF) -
                         static_cast<int32_t>((b >> shift) & 0xFF)) > 40)
                return false;
        return true;
    };
    int32_t n = 0;
    for (int32_t y = std::max(y0, 0); y < std::min(y1, app.m_height); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, app.m_width); ++x)
            n += near(pixel(app, x, y), rgb);
    return n;
}

// A text node directly on the App reading `words`, or null.
Vtext* textOnApp(App& app, const char* words) {
    for (Vsprite* c = app.m_firstChild.get(); c; c = c->m_next.get()) {
        auto* t = dynamic_cast<Vtext*>(c);
        if (t && t->getText() && t->getText()->equals(intern(words))) return t;
    }
    return nullptr;
}

// A water point of the battlefield near the player's start, for a drowning.
bool waterNear(App& app, fixed& wx, fixed& wz) {
    for (int32_t r = 8; r < 512; r += 4)
        for (int32_t k = 0; k < 64; ++k) {
            const angle a = k * 512;
            fixed x = app.player->m_x + r * fsin(a), z = app.player->m_z - r * fcos(a);
            if (x <= 0 || z <= 0 || x >= 0x1000000 || z >= 0x1000000) continue;
            if (app.map->pictureAt(x, z) == groundBase) {
                wx = x;
                wz = z;
                return true;
            }
        }
    return false;
}

// A finished mission's play-out: the battle still shown, the hint bars gone.
bool inPlayOut(App& app) {
    return !app.briefingScreen && app.view3d->hasParent() && !app.driveHints->hasParent() &&
           !app.aimHints->hasParent() && !menuShown(app);
}

enum class Ending { Drowned, OutOfFuel, Won };

struct BannerCase {
    int32_t side;
    Ending ending;
    uint32_t off;
    const char* text; // null: no banner
};

void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << "side " << c.side << ", off " << c.off << ": " << (c.text ? c.text : "no banner");
}

class Banner : public ::testing::TestWithParam<BannerCase> {};

// The play-out of a finished mission shows its outcome as the outcome rules
// decide it, centred in the side's colour, through the two seconds before the
// fade: a tank lost in the river is destroyed; with the banner off alone, or
// every assist off, no word is shown.
TEST_P(Banner, SaysTheOutcomeInThePlayOut) {
    const BannerCase c = GetParam();
    bool found = true, shown = false, centred = false, coloured = false, anyOther = false;
    playMission(c.side, c.off, [&](Driver& d, GameRun&) {
        d.inMissionDo(
            [&](App& app) {
                if (c.ending == Ending::Won) {
                    destroyTheLastEnemy(app);
                } else if (c.ending == Ending::OutOfFuel) {
                    app.player->fuel = 0;
                } else {
                    fixed x = 0, z = 0;
                    found = waterNear(app, x, z);
                    if (found) app.player->placeAt(x, app.player->m_y, z);
                }
            },
            300);
        // Well into the play-out, before the fade.
        d.when(
            inPlayOut,
            [&](App& app) {
                for (const char* t : {kMissionAccomplished, kTankDestroyed, kOutOfFuel})
                    if (textOnApp(app, t) && (!c.text || std::string(t) != c.text)) anyOther = true;
                Vtext* banner = c.text ? textOnApp(app, c.text) : nullptr;
                shown = banner != nullptr;
                if (!banner) return;
                centred = std::abs(banner->m_left + banner->m_right - app.m_width) <= 1;
                coloured = pixelsNear(app, sideColour(c.side) & 0xFFFFFF, banner->m_left, banner->m_top,
                                      banner->m_right, banner->m_bottom) > 20;
            },
            1500);
    });
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(found);
    EXPECT_FALSE(anyOther);
    EXPECT_EQ(shown, c.text != nullptr);
    EXPECT_EQ(centred, c.text != nullptr);
    EXPECT_EQ(coloured, c.text != nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, Banner,
                         ::testing::Values(BannerCase{3, Ending::Drowned, 0, kTankDestroyed},
                                           BannerCase{1, Ending::OutOfFuel, 0, kOutOfFuel},
                                           BannerCase{2, Ending::Won, 0, kMissionAccomplished},
                                           BannerCase{3, Ending::Drowned, Assists::kBanner, nullptr},
                                           BannerCase{2, Ending::Won, Assists::kAll & ~Assists::kBanner,
                                                      kMissionAccomplished},
                                           BannerCase{1, Ending::OutOfFuel, Assists::kAll, nullptr}));

// The scripted way: a new Allied game driven straight into the river (the
// documentation's key script) ends in the banner's play-out.
TEST(Assists, AScriptedTankDrivenIntoTheRiverShowsTheBanner) {
    for (const uint32_t off : {0u, static_cast<uint32_t>(Assists::kBanner)}) {
        TempDataFolder data;
        HeadlessOptions options;
        options.dataFolder = data.path();
        options.mute = true;
        options.assistsOff = off;
        options.scriptPath = KORVANE_SOURCE_DIR "/assets/assists/banner.keys";
        HeadlessRun run(options);
        bool banner = false;
        run.setWaitHook([&] {
            if (App* app = run.app(); app && textOnApp(*app, kTankDestroyed)) banner = true;
        });
        ASSERT_EQ(run.run(), 0);
        EXPECT_EQ(banner, off == 0);
    }
}

// The enemy in front of the player fires one shell at it with one hit left.
void shootThePlayer(App& app) {
    Tank* p = app.player.get();
    Tank* e = app.lastEnemy.get();
    p->damage = kPlayerMaxDamage - 1;
    const angle h = p->m_yaw;
    e->placeAt(p->m_x + 20 * fsin(h), p->m_y, p->m_z - 20 * fcos(h));
    e->m_yaw = h + 0x4000;
    if (e->turret) e->turret->m_yaw = 0;
    if (e->gun) e->gun->m_pitch = 0;
    e->settle();
    e->fire();
}

// An explosion picture in the 3D scene, on screen.
bool burstOnScreen(App& app) {
    for (Vsprite* c = app.m_firstChild.get(); c; c = c->m_next.get())
        if (c->m_viewMatrix && c->m_pictureIndex >= kPictureBlast01 && c->m_pictureIndex <= kPictureBlast13 &&
            c->m_right > c->m_left && c->m_right > 0 && c->m_left < app.m_width)
            return true;
    return false;
}

// A tank shot dead: the killing shell's burst is over within two seconds, yet
// with the banner the explosion stays in view to the end of the play-out.
TEST(Assists, ADestroyedTanksExplosionStaysInView) {
    for (const uint32_t off : {0u, static_cast<uint32_t>(Assists::kBanner)}) {
        bool early = false, late = false, banner = false;
        playMission(1, off, [&](Driver& d, GameRun& game) {
            d.inMissionDo(shootThePlayer, 300);
            d.when([](App& app) { return !app.player->hasParent(); }, [](App&) {});
            d.when(
                inPlayOut, [&](App& app) { early = burstOnScreen(app); }, 200);
            // 1900 ms into the play-out, before the fade.
            d.when(
                inPlayOut,
                [&](App& app) {
                    late = burstOnScreen(app);
                    banner = textOnApp(app, kTankDestroyed) != nullptr;
                },
                1700);
        });
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(early) << off;
        EXPECT_EQ(late, off == 0);
        EXPECT_EQ(banner, off == 0);
    }
}

// The gun sight in aim mode: drawn where the shell would land, moving left as
// the turret turns left and up the screen as the gun rises; gone when driving
// and in the map view, and never shown with the sight off alone.
TEST(Assists, TheSightFollowsTurretAndGun) {
    for (const uint32_t off : {0u, static_cast<uint32_t>(Assists::kSight)}) {
        struct Seen {
            bool shown = false;
            int32_t x = 0, y = 0;
            uint32_t centre = 0;
        };
        auto look = [](App& app) {
            Seen s;
            for (Vsprite* c = app.m_firstChild.get(); c; c = c->m_next.get())
                if (dynamic_cast<GunSight*>(c)) {
                    s.shown = true;
                    s.x = (c->m_left + c->m_right) / 2;
                    s.y = (c->m_top + c->m_bottom) / 2;
                    // The arm just right of the open centre.
                    s.centre = pixel(app, s.x + 2, s.y);
                }
            return s;
        };
        Seen driving, aiming, turned, raised, backToDriving, mapView;
        playMission(1, off, [&](Driver& d, GameRun& game) {
            d.inMissionDo([&](App& app) { driving = look(app); }, 300);
            d.when([](App&) { return true; }, [](App& app) { press(app, kDigit9); });
            d.when([](App& app) { return app.player->aimMode == 1; }, [&](App& app) { aiming = look(app); },
                   300);
            d.when([](App&) { return true; }, [](App& app) { app.input().press(kLeft); });
            d.when([](App&) { return true; },
                   [&](App& app) {
                       app.input().release(kLeft);
                       turned = look(app);
                       app.input().press(kDigit1); // raises the gun
                   },
                   400);
            d.when([](App&) { return true; },
                   [&](App& app) {
                       app.input().release(kDigit1);
                       raised = look(app);
                   },
                   400);
            d.when([](App&) { return true; }, [](App& app) { press(app, kDigit9); }, 100);
            d.when([](App& app) { return app.player->aimMode == 0; },
                   [&](App& app) { backToDriving = look(app); }, 200);
            d.when([](App&) { return true; }, [](App& app) { press(app, kDigit9); });
            d.when([](App& app) { return app.player->aimMode == 1; }, [](App& app) { press(app, kDigit3); },
                   200);
            d.when([](App& app) { return app.map->hasParent(); }, [&](App& app) { mapView = look(app); },
                   200);
        });
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_FALSE(driving.shown);
        EXPECT_FALSE(backToDriving.shown);
        EXPECT_FALSE(mapView.shown);
        if (off) {
            EXPECT_FALSE(aiming.shown || turned.shown || raised.shown);
            continue;
        }
        ASSERT_TRUE(aiming.shown && turned.shown && raised.shown);
        EXPECT_EQ(aiming.centre, GunSight::kColour & 0xFFFFFF);
        EXPECT_LT(turned.x, aiming.x - 4);
        EXPECT_LT(raised.y, turned.y - 1);
    }
}

// The last enemies waiting for the player to come nearer their edge: an
// arrow toward it blinks at the screen's edge with "ADVANCE EAST" until an
// enemy comes back; never with the hint off alone.
TEST(Assists, TheWayForwardShowsWhileTheFieldIsEmpty) {
    for (const uint32_t off : {0u, static_cast<uint32_t>(Assists::kAdvance)}) {
        int32_t framesLit = 0, framesDark = 0, arrow = -1;
        bool lineUnderArrow = true, gone = false;
        auto arrowNode = [](App& app) -> Vsprite* {
            for (Vsprite* c = app.m_firstChild.get(); c; c = c->m_next.get())
                if (!c->m_viewMatrix && c->m_pictureIndex >= kPictureArrowDn &&
                    c->m_pictureIndex <= kPictureArrowUp)
                    return c;
            return nullptr;
        };
        playMission(1, off, [&](Driver& d, GameRun& game) {
            // Two enemies left, both out of the field and done waiting: the rule
            // for the last two sends them back while the player is far from the edge.
            d.inMissionDo(
                [](App& app) {
                    enemiesLeft = 2;
                    for (const Ref<Tank>& e : app.missionEnemies) {
                        e->detach();
                        e->damage = -1;
                        e->timer = 0;
                    }
                },
                300);
            d.repeat(
                [&](App& app) {
                    Vsprite* a = arrowNode(app);
                    Vtext* line = textOnApp(app, "ADVANCE EAST");
                    if (a && line) {
                        ++framesLit;
                        arrow = a->m_pictureIndex;
                        // scripts/screenshots keeps this frame for the documentation.
                        const char* pictures = std::getenv("KORVANE_ASSIST_PICTURES");
                        if (pictures && off == 0 && framesLit == 8)
                            game.run().display()->writeScreenPng(
                                (std::string(pictures) + "/advance.png").c_str());
                    } else {
                        ++framesDark;
                    }
                    if ((a != nullptr) != (line != nullptr)) lineUnderArrow = false;
                },
                [&](App&) { return framesLit + framesDark >= 60; });
            // Near the east edge the next enemy comes back (outside the field) and the hint goes.
            d.when([](App&) { return true; },
                   [](App& app) {
                       app.player->placeAt(0xF00000, app.player->m_y, app.player->m_z);
                       for (const Ref<Tank>& e : app.missionEnemies) e->timer = 0;
                   });
            d.when([](App& app) { return app.lastEnemy->hasParent() || app.missionEnemies[0]->hasParent(); },
                   [&](App& app) { gone = arrowNode(app) == nullptr && !textOnApp(app, "ADVANCE EAST"); },
                   100);
        });
        if (::testing::Test::HasFatalFailure()) return;
        if (off) {
            EXPECT_EQ(framesLit, 0);
            continue;
        }
        EXPECT_GT(framesLit, 10);
        EXPECT_GT(framesDark, 10); // it blinks
        EXPECT_TRUE(lineUnderArrow);
        EXPECT_EQ(arrow, kPictureArrowUp); // the Allied player starts facing east
        EXPECT_TRUE(gone);
    }
}

// The steady panel: once up, the head-up panel stays while the player drives
// (the classic rule takes it away at the next key when nothing is lit), and
// goes by the classic rule in aim mode.
TEST(Assists, TheSteadyPanelStaysWhileDriving) {
    for (const uint32_t off : {0u, static_cast<uint32_t>(Assists::kPanel)}) {
        bool whileDriving = false, whileAiming = true;
        playMission(1, off, [&](Driver& d, GameRun& game) {
            d.inMissionDo([](App& app) { app.input().press(kUp); }, 300);
            d.when([](App&) { return true; },
                   [&](App& app) {
                       press(app, kDigit4);
                       whileDriving = app.hud->hasParent();
                   },
                   5000);
            d.when([](App&) { return true; }, [](App& app) { press(app, kDigit9); }, 200);
            d.when([](App& app) { return app.player->aimMode == 1; }, [](App& app) { press(app, kDigit4); },
                   300);
            d.when([](App&) { return true; }, [&](App& app) { whileAiming = app.hud->hasParent(); }, 300);
        });
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(whileDriving, off == 0);
        EXPECT_FALSE(whileAiming);
    }
}

// A still frame costs nothing: with the enemies and the truck away and the
// player aiming without a key, the assists (sight up, panel steady) present no
// more rectangles than the classic game does.
TEST(Assists, AStillFramePresentsNoMoreThanClassic) {
    int32_t paints[2] = {-1, -1};
    bool sight[2] = {false, false};
    for (int32_t run = 0; run < 2; ++run) {
        playMission(1, run == 0 ? Assists::kAll : 0u, [&](Driver& d, GameRun& game) {
            d.inMissionDo(
                [](App& app) {
                    for (const Ref<Tank>& e : app.missionEnemies) {
                        e->detach();
                        e->damage = -1;
                        e->timer = -100000000;
                    }
                    if (app.truck) app.truck->detach();
                    press(app, kDigit9);
                },
                300);
            d.when([](App&) { return true; }, [&](App&) { game.run().display()->clearRecords(); }, 6000);
            d.when([](App&) { return true; },
                   [&](App& app) {
                       paints[run] = game.run().display()->paintCount();
                       for (Vsprite* c = app.m_firstChild.get(); c; c = c->m_next.get())
                           sight[run] = sight[run] || dynamic_cast<GunSight*>(c) != nullptr;
                   },
                   2000);
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_FALSE(sight[0]);
    EXPECT_TRUE(sight[1]);
    EXPECT_EQ(paints[1], paints[0]);
}

} // namespace
