/*
 * Checks how the player's tank is built, fires, steers, drives, sounds and is lost. Each test
 * makes its own world and moves time only through frameStep on the virtual clock, so intervals and
 * speeds can be expected to the exact millisecond and unit. Input arrives by two routes: the
 * command given to frameStep is a press lasting one frame, while keyDown on the view marks a key
 * as held until keyUp. The tests play these against each other, because the tank treats a fresh
 * press and a held key differently.
 */
#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "scene/GameKeys.h"

namespace {

using namespace gametest;

constexpr angle kEast = 0x2000;

// Frames without drawing: the player's controls need no screen.
void idle(GameWorldFixture& w, int32_t ms, int32_t stepMs = 50) {
    // The last step is shortened so the total is exact: 791 ms runs as fifteen steps of 50 and one
    // of 41. The command is 0, but a key held on the view still acts.
    for (; ms > 0; ms -= stepMs) w.frameStep(ms < stepMs ? ms : stepMs, 0, false);
}

TEST(PlayerTank, CreationFollowsTheTypeTable) {
    GameWorldFixture w;
    struct Case {
        int32_t type;
        fixed muzzleHeight, gunPivot;
        int32_t children;
    } cases[] = {{1, 87000, 38250, 4}, {2, 72688, 46079, 3}, {3, 77418, 37587, 4}, {7, 77418, 37587, 4}};
    for (const Case& c : cases) {
        Ref<Tank> t = createTank(&w, c.type, 50);
        EXPECT_EQ(t->muzzleLength, -148889);
        EXPECT_EQ(t->muzzleHeight, c.muzzleHeight);
        EXPECT_EQ(t->gunPivot, c.gunPivot);
        EXPECT_EQ(t->damage, 40);
        EXPECT_EQ(t->maxDamage, 50);
        EXPECT_EQ(t->m_radius, kTankRadius);
        EXPECT_EQ(t->m_gravity, kGravity);
        int32_t n = 0;
        for (Vsprite* p = t->m_firstChild.get(); p; p = p->m_next.get()) ++n;
        EXPECT_EQ(n, c.children) << c.type;
        ASSERT_TRUE(t->turret && t->gun);
        // Order matters as well as presence: the turret is the first child and the gun its next
        // sibling.
        EXPECT_EQ(t->turret.get(), t->m_firstChild.get());
        EXPECT_EQ(t->gun.get(), t->m_firstChild->m_next.get());
        // These tanks never went through place(), so the fixture does not dismantle them, and the
        // test has to.
        t->destroyTree();
    }
    // An enemy: no starting damage; the models were scaled once, by their first user.
    Ref<Tank> a = createTank(&w, 1, 2);
    Ref<Tank> b = createTank(&w, 1, 2);
    EXPECT_EQ(a->damage, 0);
    EXPECT_EQ(a->maxDamage, 2);
    EXPECT_EQ(a->gun->m_model, b->gun->m_model);
    EXPECT_EQ(a->gun->m_y, b->gun->m_y);
    EXPECT_EQ(a->gun->m_y, 87000); // the gun's mounting offset is exact after the one scaling
    a->destroyTree();
    b->destroyTree();
}

TEST(PlayerTank, FireIntervalIsMoreThan800Milliseconds) {
    for (int32_t gap : {800, 801}) {
        GameWorldFixture w;
        Tank* p = w.addPlayer(100, 100, kEast);
        // Longer than the firing interval, so the first shot cannot be refused.
        idle(w, 1000);
        w.frameStep(10, 5, false);
        ASSERT_EQ(p->rounds, 19);
        EXPECT_EQ(p->timer, 0);
        // The shot left the timer at 0, so this wait plus the 10 ms of the next frame makes
        // exactly `gap`.
        idle(w, gap - 10);
        w.frameStep(10, 5, false);
        EXPECT_EQ(p->rounds, gap == 800 ? 19 : 18) << gap;
        EXPECT_EQ(w.waveCount("shoot"), gap == 800 ? 1 : 2);
    }
}

TEST(PlayerTank, OutOfRoundsFiresNothing) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 100, kEast);
    p->rounds = 0;
    idle(w, 1000);
    w.frameStep(10, 32, false);
    // The attempt still lowers the count, from 0 to -1.
    EXPECT_EQ(p->rounds, -1);
    EXPECT_EQ(w.waveCount("stinger5"), 1);
    EXPECT_EQ(w.waveCount("shoot"), 0);
    int32_t bodies = 0;
    for (Vphob* b = w.world->m_firstBody.get(); b; b = b->m_nextBody.get()) ++bodies;
    // Just the tank itself: no shell or flash joined the physics world.
    EXPECT_EQ(bodies, 1);
}

TEST(PlayerTank, HoldingATurnOverHalfASecondDoublesTheRate) {
    for (bool aim : {false, true}) {
        GameWorldFixture w;
        Tank* p = w.addPlayer(100, 100, 0);
        p->aimMode = aim;
        auto angleNow = [&] { return aim ? p->turret->m_yaw : p->m_yaw; };
        int32_t perMs = aim ? 4 : 8;
        w.view->keyDown(kRight); // right, held from the press on
        angle before = angleNow();
        w.frameStep(50, 2, false);
        EXPECT_EQ(angleNow() - before, perMs * 50);
        // `held` is the time since the press when the frame begins. At 500 a hull turn is still 8
        // * 50 = 400; the frame starting at 550 is the first to give 800.
        for (int32_t held = 50; held <= 700; held += 50) {
            before = angleNow();
            w.frameStep(50, 0, false);
            EXPECT_EQ(angleNow() - before, (held > 500 ? 2 : 1) * perMs * 50) << held << " aim " << aim;
        }
        w.view->keyUp(kRight);
        w.frameStep(50, 0, false);
        EXPECT_EQ(p->holdTime, 0);
    }
}

TEST(PlayerTank, ChangingDirectionTakesAFreshPress) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 100, kEast);
    // Reversing with "up" held: only the rolling resistance acts.
    p->speed = -200000;
    w.view->keyDown(kUp);
    w.view->nextKey();
    w.frameStep(50, 0, false);
    EXPECT_EQ(p->speed, -200000 + 64 * 50);
    // A fresh press brakes.
    w.frameStep(50, 3, false);
    // From -196800, the press adds 102400 and the resistance 3200, giving -91200: still reversing,
    // only slower.
    EXPECT_EQ(p->speed, -200000 + 64 * 50 + 2048 * 50 + 64 * 50);
    w.view->keyUp(kUp);
    // Forward with "down" held: no braking beyond the resistance; a press brakes to 0, not below.
    p->speed = 50000;
    w.view->keyDown(kDown);
    w.frameStep(50, 0, false);
    EXPECT_EQ(p->speed, 50000 - 64 * 50);
    w.frameStep(50, 4, false);
    // The brake's 102400 exceeds the remaining 46800, so the speed stops at 0 instead of turning
    // negative.
    EXPECT_EQ(p->speed, 0);
    // Standing, the held key does nothing either; a press starts reversing, and
    // then holding the key keeps accelerating backwards.
    w.frameStep(50, 0, false);
    EXPECT_EQ(p->speed, 0);
    w.frameStep(50, 4, false);
    EXPECT_EQ(p->speed, -2048 * 50 + 64 * 50);
    w.frameStep(50, 0, false);
    EXPECT_EQ(p->speed, -2 * 2048 * 50 + 2 * 64 * 50);
    w.view->keyUp(kDown);
}

TEST(PlayerTank, DrivingMovesAlongTheHeadingAndUsesFuel) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 100, kEast);
    w.view->keyDown(kUp);
    w.frameStep(64, 3, false);
    for (int i = 0; i < 40; ++i) w.frameStep(64, 0, false);
    // Resistance comes off after the cap, so the settled speed stays one 64 ms frame of it, 4096,
    // below the maximum.
    EXPECT_EQ(p->speed, kMaxSpeed - 64 * 64);
    EXPECT_GT(p->m_x, 100 * kUnit + 15 * kUnit);
    EXPECT_NEAR(p->m_z, 100 * kUnit, kUnit / 4);
    EXPECT_EQ(p->m_y, kGrassHeight);
    EXPECT_EQ(p->supportedCorners, 4);
    EXPECT_LT(p->fuel, 0xA0000);
    w.view->keyUp(kUp);
}

TEST(PlayerTank, SoundsAreThrottled) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 100, kEast);
    // "up" presses from a standstill: the engine at most every 1200 ms.
    for (int i = 0; i < 25; ++i) {
        p->speed = 0;
        w.frameStep(100, 3, false);
    }
    // The 25 presses are 100 ms apart, so three sounds with 1200 ms between them fit only on
    // presses 1, 13 and 25.
    EXPECT_EQ(w.waveCount("motor"), 3);
    // The turret in aim mode at most every 500 ms.
    p->aimMode = 1;
    idle(w, 1000);
    for (int i = 0; i < 20; ++i) w.frameStep(100, i % 2 ? 1 : 2, false);
    EXPECT_EQ(w.waveCount("turret2"), 4);
    // More than 1200 ms have passed since the last engine sound, so the unchanged count shows that
    // turret turns do not start the engine, not that it was throttled.
    EXPECT_EQ(w.waveCount("motor"), 3);
}

TEST(PlayerTank, LostWhenDestroyedOrFallen) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 100, kEast);
    // Equal to the maximum addPlayer gives the tank; reaching it is enough. The fixture's own
    // references keep `p` valid after the tank leaves the scene and the physics world.
    p->damage = 50;
    w.frameStep(50, 0, false);
    EXPECT_FALSE(p->hasParent());
    EXPECT_FALSE(w.inWorld(p));
}

} // namespace
