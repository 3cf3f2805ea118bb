#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "scene/GameKeys.h"

namespace {

using namespace gametest;

constexpr angle kEast = 0x2000;
constexpr angle kWest = -0x2000;

TEST(Truck, TippedByPushingItBecomesADepotAndIsNoKillAfterwards) {
    GameWorldFixture w;
    w.addPlayer(100, 256, kEast);
    Ref<Truck> truck = w.addTruck(125, 256, kWest);
    truck->waypointX = 60 * kUnit; // straight at the player
    truck->waypointZ = 256 * kUnit;
    w.view->keyDown(kUp);
    w.frameStep(64, 3, false);
    for (int i = 0; i < 60 && !truck->tipped; ++i) w.frameStep(64, 0, false);
    w.view->keyUp(kUp);
    ASSERT_TRUE(truck->tipped);
    EXPECT_EQ(truck->supplies, 10);
    EXPECT_EQ(w.waveCount("stinger"), 1);
    EXPECT_TRUE(truck->collided);
    EXPECT_EQ(w.waveCount("collide"), 1); // the truck's target is the player
    // Tipped, it stands still.
    for (int i = 0; i < 10; ++i) w.frameStep(64, 0, false);
    EXPECT_EQ(truck->speed, 0);

    int32_t before = enemiesLeft;
    truck->damage = 1;
    w.frameStep(64, 0, false);
    EXPECT_EQ(truck->damage, -1);
    EXPECT_FALSE(truck->hasParent());
    EXPECT_EQ(enemiesLeft, before);
    EXPECT_EQ(w.waveCount("stinger"), 1);
}

TEST(Truck, ComesBackAfterTenSecondsUnlessThePlayerIsWellSupplied) {
    struct Case {
        bool nearEdge; // water fills the battlefield east of x 300: only places beyond the edge are left
        bool supplied; // rounds, fuel and armour all good
        bool back;
    } cases[] = {
        {false, false, true},
        {false, true, false}, // a place inside is refused to a well-supplied player...
        {true, true, true},   // ...but one beyond the edge is always taken
    };
    for (const Case& c : cases) {
        GameWorldFixture w(c.nearEdge ? 300 : 0, c.nearEdge ? 511 : 0);
        // The player only as the truck's target: not in the world.
        w.playerRef = createTank(&w, 1, 50);
        Tank* p = w.playerRef.get();
        p->m_yaw = kEast;
        p->setPosition((c.nearEdge ? 480 : 100) * kUnit, kGrassHeight, 256 * kUnit);
        w.placeCamera();
        p->rounds = c.supplied ? 16 : 10;
        p->fuel = 0x50001;
        p->damage = 39;
        Ref<Truck> truck = createTruck(&w);
        truck->target = p;
        w.world->addBody(truck.get());
        int32_t t = 0;
        while (!truck->hasParent() && t < 12000) {
            w.frameStep(64, 0, false);
            t += 64;
        }
        EXPECT_EQ(truck->hasParent(), c.back) << c.nearEdge << c.supplied;
        if (c.back) {
            EXPECT_GE(t, 10000 - 64);
            EXPECT_EQ(truck->damage, 0);
            EXPECT_EQ(truck->supplies, -1);
            EXPECT_EQ(truck->m_x >= kBattlefieldSize, c.nearEdge);
        }
        truck->destroyTree();
        truck->detach();
        p->destroyTree();
    }
}

TEST(Truck, GoesAwayWhenFarAndOffScreen) {
    GameWorldFixture w;
    w.addPlayer(100, 256, kEast);
    Ref<Truck> truck = w.addTruck(100, 400, kEast);
    truck->waypointX = truck->m_x + 100 * kUnit;
    truck->waypointZ = truck->m_z;
    truck->timer = 0x50000;
    w.frameStep(64, 0, false);
    EXPECT_FALSE(truck->hasParent());
    EXPECT_EQ(truck->damage, -1);
    EXPECT_EQ(truck->m_x, kFarAway);
}

TEST(Settle, FollowsSlopesAndSinksInWater) {
    GameWorldFixture w(300, 340);
    // A ramp rising eastward: one height step of 2 bytes per cell from cell 60 to 100.
    for (int32_t cz = 0; cz < 256; ++cz)
        for (int32_t cx = 60; cx < 256; ++cx) {
            if (cx >= 150) continue; // the water strip keeps its height
            w.map->heights[cz * 256 + cx] = static_cast<uint8_t>(0x30 + 2 * (std::min(cx, 100) - 60));
        }
    w.map->heightsChanged();
    Tank* p = w.addPlayer(160, 256, kEast); // climbing: nose up
    for (int i = 0; i < 10; ++i) w.frameStep(64, 0, false);
    EXPECT_LT(p->m_pitch, -300);
    EXPECT_NEAR(p->m_roll, 0, 8);
    EXPECT_EQ(p->supportedCorners, 4);
    // Across the ramp, facing north: rolled, the right side up.
    Ref<Tank> across = createTank(&w, 2, 50);
    w.place(across.get(), 160, 200, 0);
    for (int i = 0; i < 10; ++i) w.frameStep(64, 0, false);
    EXPECT_NEAR(across->m_pitch, 0, 8);
    EXPECT_LT(across->m_roll, -300);
    EXPECT_EQ(across->supportedCorners, 4);

    // Over deep water no corner finds support and the tank sinks slowly.
    Ref<Tank> wet = createTank(&w, 3, 50);
    wet->setPosition(320 * kUnit, heightAt(w.map.get(), 320 * kUnit, 256 * kUnit), 256 * kUnit);
    w.view->insertByDepth(wet.get());
    wet->settle();
    EXPECT_EQ(wet->m_gravity, kWaterGravity);
    EXPECT_EQ(wet->supportedCorners, 0);
    wet->destroyTree();
    wet->detach();

    // A player in it goes down slowly (the world stops bodies slower than 0.5
    // each step) and is lost once below -3.33.
    Ref<Tank> player = createTank(&w, 1, 50);
    w.playerRef = player;
    w.place(player.get(), 320, 100, kEast);
    fixed start = player->m_y;
    for (int i = 0; i < 40; ++i) w.frameStep(64, 0, false);
    EXPECT_LT(player->m_y, start - kUnit / 8);
    EXPECT_TRUE(w.inWorld(player.get()));
    player->setPosition(player->m_x, kFallLimit - 1, player->m_z);
    w.frameStep(64, 0, false);
    EXPECT_FALSE(w.inWorld(player.get()));
    EXPECT_FALSE(player->hasParent());
}

} // namespace
