#include <gtest/gtest.h>

#include "GameWorldFixture.h"

namespace {

using namespace gametest;

constexpr angle kEast = 0x2000;
constexpr angle kWest = -0x2000;

fixed distance(const Tank* a, const Tank* b) {
    return fhypot(a->m_x - b->m_x, a->m_z - b->m_z);
}

TEST(EnemyTank, DestroyedEnemiesWaitAndComeBack) {
    struct Case {
        int32_t playerX; // the camera looks east from here
        int32_t left;    // enemiesLeft before the kill
        bool back;       // whether it comes back within 10 s
        bool outside;    // where it comes back
    } cases[] = {
        {100, 5, true, false},  // plenty left: back on the battlefield, whole
        {400, 2, true, true},   // few left: only beyond the advance edge, one hit from destruction
        {100, 3, false, false}, // few left and every place inside: it keeps waiting
    };
    for (const Case& c : cases) {
        GameWorldFixture w;
        w.addPlayer(c.playerX, 256, kEast);
        w.placeCamera();
        Ref<Tank> enemy = w.addEnemy(c.playerX + 40, 256, kWest);
        enemiesLeft = c.left;
        enemy->damage = enemy->maxDamage;
        enemy->setVelocity(5 * kUnit, 0, 0); // destroyed on the move
        w.frameStep(64, 0, false);
        EXPECT_EQ(enemiesLeft, c.left - 1);
        EXPECT_EQ(w.waveCount("stinger"), 1);
        EXPECT_EQ(enemy->damage, -1);
        EXPECT_FALSE(enemy->hasParent());
        EXPECT_TRUE(w.inWorld(enemy.get()));
        EXPECT_LE(enemy->timer, -1000 + 64);
        EXPECT_GE(enemy->timer, -5000);
        EXPECT_EQ(enemy->m_x, kFarAway);
        EXPECT_EQ(enemy->m_z, kFarAway);
        int32_t waited = 0;
        while (!enemy->hasParent() && waited < 10000) {
            w.frameStep(64, 0, false);
            waited += 64;
        }
        ASSERT_EQ(enemy->hasParent(), c.back) << c.playerX << " " << c.left;
        EXPECT_EQ(w.waveCount("stinger"), 1); // a kill counts once
        if (!c.back) {
            EXPECT_EQ(enemy->damage, -1);
            continue;
        }
        EXPECT_GE(waited, 1000 - 64);
        EXPECT_LE(waited, 5100);
        bool inside = enemy->m_x >= 0 && enemy->m_x < kBattlefieldSize;
        EXPECT_EQ(inside, !c.outside);
        EXPECT_EQ(enemy->damage, c.outside ? 1 : 0);
        EXPECT_EQ(enemy->m_radius, c.outside ? 136525 : kTankRadius);
    }
}

TEST(EnemyTank, TheLastKillLeavesTheWorld) {
    GameWorldFixture w;
    w.addPlayer(100, 256, kEast);
    Ref<Tank> enemy = w.addEnemy(140, 256, kWest);
    enemiesLeft = 1;
    enemy->damage = 2;
    w.frameStep(64, 0, false);
    EXPECT_EQ(enemiesLeft, 0);
    EXPECT_FALSE(w.inWorld(enemy.get()));
    EXPECT_FALSE(enemy->hasParent());
}

TEST(EnemyTank, ComesUpAheadWhenLeftFarBehind) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(300, 256, kEast);
    w.placeCamera();
    Ref<Tank> enemy = w.addEnemy(90, 256, kEast); // 210 behind a standing player
    w.frameStep(64, 0, false);
    EXPECT_GT(enemy->m_x, p->m_x);
    EXPECT_EQ(enemy->timer, 10000 + 0);
}

TEST(EnemyTank, WaypointsAvoidWaterAndStayOnTheBattlefield) {
    for (int32_t edge : {1, 3}) {
        GameWorldFixture w(300, 340);
        w.addPlayer(380, 256, kEast);
        w.placeCamera();
        Ref<Tank> enemy = w.addEnemy(400, 256, kWest);
        advanceEdge = edge; // 1: enemies from the east, 3: from the west (east closed)
        int32_t beyondEast = 0;
        for (int i = 0; i < 200; ++i) {
            enemy->chooseWaypoint(2730);
            EXPECT_GE(enemy->engageRange, 1092200);
            EXPECT_LE(enemy->engageRange, 2184401);
            fixed x = enemy->waypointX, z = enemy->waypointZ;
            EXPECT_FALSE(isWaterAt(x, z)) << x / kUnit << " " << z / kUnit;
            angle toward = enemy->atan2(x - enemy->m_x, enemy->m_z - z);
            EXPECT_FALSE(isWaterAt(enemy->m_x + 10 * fsin(toward), enemy->m_z - 10 * fcos(toward)));
            beyondEast += x >= kBattlefieldSize;
        }
        if (edge == 1)
            EXPECT_GT(beyondEast, 100); // straight ahead of the camera, 192 beyond the player
        else
            EXPECT_EQ(beyondEast, 0);
    }
}

TEST(EnemyTank, WaterAndBanksAheadBlock) {
    GameWorldFixture w(300, 340);
    w.addPlayer(200, 256, kEast);
    Ref<Tank> enemy = w.addEnemy(295, 256, kEast);
    EXPECT_TRUE(enemy->isBlocked(kEast));
    EXPECT_FALSE(enemy->isBlocked(kWest));
    // Roaming toward a waypoint across the water, it stops instead of driving in.
    enemy->timer = 1000;
    enemy->speed = 100000;
    enemy->waypointX = 380 * kUnit;
    enemy->waypointZ = 256 * kUnit;
    w.frameStep(64, 0, false);
    EXPECT_EQ(enemy->speed, 0);
    EXPECT_LT(enemy->m_x, 296 * kUnit);
}

TEST(EnemyTank, DrivesUpStopsAimsAndHitsAStandingTarget) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(150, 256, kEast);
    w.placeCamera();
    Ref<Tank> enemy = w.addEnemy(260, 256, kWest);
    enemy->timer = 10000;
    fixed start = distance(enemy.get(), p);
    fixed closest = start;
    bool shotFromStandstill = false, shot = false;
    int32_t shotsBefore = 0;
    for (int32_t frame = 0; frame < 1000 && p->damage == 40; ++frame) {
        fixed range = enemy->engageRange;
        fixed d = distance(enemy.get(), p);
        w.frameStep(64);
        closest = std::min(closest, distance(enemy.get(), p));
        int32_t shots = w.waveCount("shoot");
        if (shots > shotsBefore && !shot) {
            shot = true;
            shotFromStandstill = enemy->speed == 0 && d < range;
        }
        shotsBefore = shots;
    }
    EXPECT_LT(closest, start - 20 * kUnit);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(shotFromStandstill);
    EXPECT_GT(p->damage, 40);
    EXPECT_GE(w.waveCount("hit"), 1);
}

TEST(EnemyTank, PushesPassTheApproachOnAndOnlyThePlayerHearsThem) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 140, kEast);
    Ref<Tank> a = w.addEnemy(100, 100, kEast);
    Ref<Tank> b = w.addEnemy(103, 100, kEast);
    a->setVelocity(5 * kUnit, 0, 0);
    b->setVelocity(0, 0, 0);
    EXPECT_EQ(a->onCollide(b.get(), 512), 512);
    EXPECT_EQ(a->m_velocity->x, 0);
    EXPECT_EQ(b->m_velocity->x, 5 * kUnit);
    EXPECT_TRUE(a->collided);
    EXPECT_FALSE(b->collided);
    EXPECT_EQ(w.waveCount("collide"), 0);
    // Moving apart: nothing.
    a->collided = 0;
    EXPECT_EQ(a->onCollide(b.get(), 512), 512);
    EXPECT_FALSE(a->collided);
    // Out of reach vertically: nothing.
    a->setVelocity(5 * kUnit, 0, 0);
    b->setVelocity(0, 0, 0);
    b->m_y = a->m_y + kTankRadius + 1;
    a->onCollide(b.get(), 512);
    EXPECT_EQ(a->m_velocity->x, 5 * kUnit);
    // Into the player: heard, at most once a second.
    a->setPosition(p->m_x, p->m_y, p->m_z - 3 * kUnit);
    for (int i = 0; i < 3; ++i) {
        a->setVelocity(0, 0, 5 * kUnit);
        p->setVelocity(0, 0, 0);
        a->onCollide(p, 512);
    }
    EXPECT_EQ(w.waveCount("collide"), 1);
    EXPECT_EQ(p->m_velocity->z, 5 * kUnit);
}

// A push takes from one body exactly what it gives the other, whatever the
// rounding of the approach component: offsets with a vertical part and
// velocities that are not whole units.
TEST(EnemyTank, PushesExchangeMomentumExactly) {
    struct Case {
        fixed dx, dy, dz; // the other tank's place relative to this one
        fixed vx, vy, vz; // this tank's velocity; the other stands still
    } cases[] = {
        {3 * kUnit, kUnit, 0, 5 * kUnit + 123, -777, 0},
        {2 * kUnit + 5, -kUnit / 3, kUnit + 17, 4 * kUnit + 1, 999, 3 * kUnit - 7},
        {-kUnit, 2 * kUnit, -2 * kUnit - 9, -3 * kUnit - 11, 12345, -kUnit - 3},
        {kUnit / 2, kUnit / 5, 3 * kUnit, 313, -4321, 6 * kUnit + 77},
    };
    for (const Case& c : cases) {
        GameWorldFixture w;
        w.addPlayer(100, 140, kEast);
        Ref<Tank> a = w.addEnemy(100, 100, kEast);
        Ref<Tank> b = w.addEnemy(100, 100, kEast);
        b->setPosition(a->m_x + c.dx, a->m_y + c.dy, a->m_z + c.dz);
        a->setVelocity(c.vx, c.vy, c.vz);
        b->setVelocity(0, 0, 0);
        SCOPED_TRACE(testing::Message() << "offset " << c.dx << ", " << c.dy << ", " << c.dz);
        a->onCollide(b.get(), 512);
        ASSERT_TRUE(a->collided); // the bodies approached
        EXPECT_EQ(a->m_velocity->x - c.vx, -b->m_velocity->x);
        EXPECT_EQ(a->m_velocity->y - c.vy, -b->m_velocity->y);
        EXPECT_EQ(a->m_velocity->z - c.vz, -b->m_velocity->z);
        EXPECT_NE(b->m_velocity->y, 0); // the vertical part is exchanged too
    }
}

} // namespace
