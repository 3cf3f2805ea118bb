#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "game/Flash.h"
#include "game/Tracer.h"

namespace {

using namespace gametest;

constexpr angle kEast = 0x2000;

// Runs frames until `done` holds or `frames` have passed; whether it held.
template <typename F> bool runUntil(GameWorldFixture& w, int32_t frames, F done, bool draw = false) {
    for (int32_t i = 0; i < frames; ++i) {
        if (done()) return true;
        w.frameStep(64, 0, draw);
    }
    return done();
}

// A shell dropped straight down from `height` above the ground at (x, z).
Ref<Shell> dropShell(GameWorldFixture& w, fixed x, fixed z, fixed height) {
    Ref<Shell> s = takeShell();
    s->app = &w;
    fixed y = heightAt(w.map.get(), x, z) + height;
    s->setPosition(x, y, z);
    s->setPos(x, y, z);
    s->setScale(512);
    s->setVelocity(0, -0x8000, 0);
    s->assignPicture(w.lib.get(), 16);
    if (!s->m_viewMatrix) s->m_viewMatrix = new Vmat;
    w.world->addBody(s.get());
    w.view->insertByDepth(s.get());
    return s;
}

TEST(Shells, EnemyShellsSpareEnemiesAndPlayerShellsDestroyTheTruck) {
    GameWorldFixture w;
    w.addPlayer(60, 140, kEast); // near and facing the enemies: nobody is moved up ahead of it
    Ref<Tank> shooter = w.addEnemy(100, 100, kEast);
    Ref<Tank> other = w.addEnemy(120, 100, kEast);
    other->timer = 0; // roaming, standing still
    shooter->fire();
    ASSERT_TRUE(runUntil(w, 20, [&] { return w.waveCount("hit") > 0; }));
    EXPECT_EQ(other->damage, 0);
    EXPECT_EQ(shooter->damage, 0);

    // The player's shell against the truck, which has one hit.
    Ref<Truck> truck = w.addTruck(80, 140, kEast);
    truck->waypointX = 200 * kUnit;
    truck->waypointZ = 140 * kUnit;
    int32_t before = enemiesLeft;
    w.playerTank->fire();
    Ref<Shell> shell = static_cast<Shell*>(w.world->m_firstBody->m_nextBody.get());
    EXPECT_EQ(shell->m_tag, 1);
    EXPECT_EQ(shell->m_maxScale, kShellScaleCap); // a small screen
    ASSERT_TRUE(runUntil(w, 20, [&] { return truck->damage != 0; }));
    EXPECT_EQ(truck->damage, 1);
    // The destroying hit makes a bigger burst.
    EXPECT_EQ(shell->m_scale, kBurstScale + kBurstScale / 2);
    EXPECT_EQ(shell->m_maxScale, 0x7FFFFFFF);
    w.frameStep(64, 0, false);
    EXPECT_EQ(truck->damage, -1);
    EXPECT_FALSE(truck->hasParent());
    EXPECT_EQ(enemiesLeft, before - 1); // a truck destroyed before it was tipped is a kill
    EXPECT_EQ(w.waveCount("stinger"), 1);
}

TEST(Shells, ThePlayerIsHurtByEnemyShells) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(130, 100, kEast);
    Ref<Tank> shooter = w.addEnemy(100, 100, kEast);
    shooter->fire();
    ASSERT_TRUE(runUntil(w, 20, [&] { return w.waveCount("hit") > 0; }));
    EXPECT_EQ(p->damage, 41);
}

TEST(Shells, NeverHitTheShooterAndStayPutWhenBursting) {
    GameWorldFixture w;
    w.addPlayer(60, 140, kEast);
    // Heading north-east: the muzzle lies inside the shooter's own box.
    Ref<Tank> shooter = w.addEnemy(100, 100, 0x1000);
    shooter->fire();
    Ref<Shell> shell = static_cast<Shell*>(w.world->m_firstBody->m_nextBody.get());
    ASSERT_EQ(shell->m_radius, kShellRadius);
    EXPECT_EQ(shell->shooter, shooter);
    EXPECT_EQ(shell->m_tag, 0);
    EXPECT_EQ(shell->onCollide(shooter.get(), 512), 512);
    EXPECT_NE(shell->m_gravity, 0);
    ASSERT_TRUE(runUntil(w, 40, [&] { return shell->m_gravity == 0; }));
    EXPECT_EQ(shooter->damage, 0);
    EXPECT_EQ(w.waveCount("hit"), 0);
    EXPECT_EQ(shell->hitGround, 1);
    EXPECT_EQ(w.waveCount("miss"), 1);
    EXPECT_EQ(shell->m_scale, kBurstScale);
    fixed x = shell->m_x, y = shell->m_y, z = shell->m_z;
    EXPECT_EQ(y, kGrassHeight);
    for (int i = 0; i < 6; ++i) {
        w.frameStep(64, 0, false);
        EXPECT_EQ(shell->m_x, x);
        EXPECT_EQ(shell->m_y, y);
        EXPECT_EQ(shell->m_z, z);
    }
}

TEST(Shells, AHitIsTheShellsDecisionWhicheverBodyIsAskedFirst) {
    GameWorldFixture w;
    w.addPlayer(60, 140, kEast);
    Ref<Tank> shooter = w.addEnemy(100, 100, kEast);
    Ref<Tank> other = w.addEnemy(140, 100, kEast);
    shooter->fire();
    Ref<Shell> shell = static_cast<Shell*>(w.world->m_firstBody->m_nextBody.get());
    // The tank's own response hands a shell in flight to the shell: its shooter is spared...
    EXPECT_EQ(shooter->onCollide(shell.get(), 512), 512);
    EXPECT_NE(shell->m_gravity, 0);
    EXPECT_EQ(w.waveCount("hit"), 0);
    // ...and a player's shell below the top of another tank bursts and counts.
    shell->setTag(1);
    shell->setPosition(other->m_x, other->m_y + kUnit, other->m_z);
    shell->saveState();
    EXPECT_EQ(other->onCollide(shell.get(), 512), 512);
    EXPECT_EQ(shell->m_gravity, 0);
    EXPECT_EQ(other->damage, 1);
    EXPECT_EQ(w.waveCount("hit"), 1);
}

TEST(Shells, WideScreensShowShellsUncapped) {
    GameWorldFixture w(0, 0, 480, 640);
    w.addPlayer(60, 140, kEast);
    w.playerTank->fire();
    Ref<Shell> shell = static_cast<Shell*>(w.world->m_firstBody->m_nextBody.get());
    EXPECT_EQ(shell->m_maxScale, 0x7FFFFFFF);
}

TEST(Shells, TwoShellsPassEachOther) {
    GameWorldFixture w;
    Ref<Shell> a = dropShell(w, 100 * kUnit, 100 * kUnit, 20 * kUnit);
    Ref<Shell> b = dropShell(w, 100 * kUnit, 100 * kUnit, 20 * kUnit);
    a->setVelocity(0x8000, 0, 0);
    EXPECT_EQ(a->onCollide(b.get(), 512), 512);
    w.frameStep(64, 0, false);
    EXPECT_NE(a->m_gravity, 0);
    EXPECT_NE(b->m_gravity, 0);
}

TEST(Shells, ExplosionAndFlashAnimations) {
    GameWorldFixture w;
    Ref<Shell> s = dropShell(w, 100 * kUnit, 100 * kUnit, 0);
    s->burst();
    // One picture per 4096 time units (128 ms steps), then back into the pool.
    for (int32_t picture = 17; picture <= 28; ++picture) {
        w.frameStep(128, 0, false);
        EXPECT_EQ(s->m_pictureIndex, picture);
    }
    EXPECT_TRUE(w.inWorld(s.get()));
    w.frameStep(128, 0, false);
    EXPECT_FALSE(w.inWorld(s.get()));
    EXPECT_FALSE(s->hasParent());
    EXPECT_EQ(pooledShells(), 1);

    // Half the rate in 64 ms steps.
    s = dropShell(w, 100 * kUnit, 100 * kUnit, 0);
    s->burst();
    w.frameStep(64, 0, false);
    EXPECT_EQ(s->m_pictureIndex, 17);
    w.frameStep(64, 0, false);
    EXPECT_EQ(s->m_pictureIndex, 17);
    w.frameStep(64, 0, false);
    EXPECT_EQ(s->m_pictureIndex, 18);

    // A flash: one picture per 2048 units, staying where it was fired.
    Ref<Flash> f = newFlash();
    EXPECT_EQ(f->m_scale, 1365);
    f->setPosition(50 * kUnit, 10 * kUnit, 50 * kUnit);
    f->assignPicture(w.lib.get(), 16);
    w.view->insertByDepth(f.get());
    w.world->addBody(f.get());
    for (int32_t picture = 17; picture <= 28; ++picture) {
        w.frameStep(64, 0, false);
        EXPECT_EQ(f->m_pictureIndex, picture);
    }
    EXPECT_EQ(f->m_y, 10 * kUnit);
    w.frameStep(64, 0, false);
    EXPECT_FALSE(w.inWorld(f.get()));
    EXPECT_EQ(pooledFlashes(), 1);
}

TEST(Shells, PoolsGrowToTheLargestNumberAliveAndAreReused) {
    GameWorldFixture w;
    w.addPlayer(60, 140, kEast);
    std::vector<Ref<Tank>> tanks;
    for (int i = 0; i < 3; ++i) tanks.push_back(w.addEnemy(100, 100 + 40 * i, kEast));
    auto volley = [&] {
        std::vector<Shell*> shells;
        for (auto& t : tanks) {
            t->timer = 0; // roaming for the next 10 s: no shots of their own
            t->fire();
            shells.push_back(static_cast<Shell*>(w.world->m_firstBody->m_nextBody.get()));
        }
        return shells;
    };
    // The most tracers alive at once, over the frames run so far.
    int32_t mostPuffs = 0;
    auto settle = [&] {
        for (int i = 0; i < 200; ++i) {
            int32_t puffs = 0;
            bool busy = false;
            for (Vphob* b = w.world->m_firstBody.get(); b; b = b->m_nextBody.get()) {
                puffs += dynamic_cast<Tracer*>(b) != nullptr;
                busy = busy || dynamic_cast<Tank*>(b) == nullptr;
            }
            mostPuffs = std::max(mostPuffs, puffs);
            if (!busy) return true;
            w.frameStep(64, 0, false);
        }
        return false;
    };
    std::vector<Shell*> first = volley();
    EXPECT_EQ(pooledShells(), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(pooledShells(), 3);
    EXPECT_EQ(pooledFlashes(), 3);
    EXPECT_GT(mostPuffs, 3);
    EXPECT_EQ(pooledTracers(), mostPuffs);

    std::vector<Shell*> second = volley();
    EXPECT_EQ(pooledShells(), 0);
    EXPECT_EQ(pooledFlashes(), 0);
    for (Shell* s : second) EXPECT_NE(std::find(first.begin(), first.end(), s), first.end());
    ASSERT_TRUE(settle());
    EXPECT_EQ(pooledShells(), 3);
    EXPECT_EQ(pooledTracers(), mostPuffs);
}

TEST(Shells, CratersOnDryGroundOnly) {
    for (bool water : {false, true}) {
        GameWorldFixture w(water ? 200 : 0, water ? 240 : 0);
        w.addPlayer(220, 300, 0); // facing north: the camera looks along -z
        w.frameStep(64, 0, true);
        fixed x = 220 * kUnit, z = 270 * kUnit;
        ASSERT_EQ(w.map->pictureAt(x, z), water ? 0 : 2);
        Ref<Shell> s = dropShell(w, x, z, 3 * kUnit);
        ByteArray before = ByteArray::create(w.map->heights.length);
        std::copy(w.map->heights.data, w.map->heights.data + before.length, before.data);
        ASSERT_TRUE(runUntil(
            w, 100, [&] { return !w.inWorld(s.get()); }, true));
        bool changed = !std::equal(before.data, before.data + before.length, w.map->heights.data);
        EXPECT_EQ(changed, !water);
        EXPECT_EQ(w.viewFlushes, water ? 0 : 2);
        EXPECT_FALSE(w.terrain->m_render);
    }
}

} // namespace
