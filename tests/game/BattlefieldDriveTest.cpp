#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "scene/GameKeys.h"

namespace gametest {
namespace {

// The real battlefield of the data folder, read as the game reads it.
class RealBattlefield : public ::testing::Test, public GameWorldFixture {
protected:
    RealBattlefield() {
        Ref<VpolyTerrain> ground = loadBattlefieldMap();
        dressBattlefield(ground.get(), lib.get(), groundBase);
        map = ground;
        terrain->map = ground;
    }

    // The mission's start search for a strip, without its fallback.
    bool findStart(bool west, fixed& x, fixed& z) {
        for (int tries = 0; tries < 100000; ++tries) {
            drawStartPlace(west, x, z);
            if (isStartPlace(map.get(), groundBase, x, z)) return true;
        }
        return false;
    }
};

TEST_F(RealBattlefield, APlayerDrivesForTenSecondsFromEachStripAndAnEnemyReachesIt) {
    for (bool west : {true, false}) {
        fixed x = 0, z = 0;
        ASSERT_TRUE(findStart(west, x, z));
        angle heading = startHeading(west);
        const bool second = playerRef != nullptr;
        Tank* player = second ? playerRef.get() : addPlayer(x >> 15, z >> 15, heading);
        if (second) { // the same tank, moved over to the other strip
            player->setPosition(x, heightAt(map.get(), x, z), z);
            player->m_yaw = heading;
            world->addBody(player); // removeAllBut emptied the list
            player->settle();
        }
        const fixed startX = player->m_x;
        frame()->keyDown(kUp); // up, held
        frameStep(64, 3);
        fixed lowest = 0x7FFFFFFF;
        for (int frames = 0; frames < 10000 / 64; ++frames) {
            frameStep(64, 0, frames % 8 == 0);
            fixed ground = heightAt(map.get(), player->m_x, player->m_z);
            lowest = std::min(lowest, player->m_y - ground);
            ASSERT_TRUE(player->hasParent()) << "west " << west;
        }
        frame()->keyUp(kUp);
        EXPECT_GT(lowest, -0x8000) << "the tank sank more than a unit into the ground, west " << west;
        fixed travelled = west ? player->m_x - startX : startX - player->m_x;
        EXPECT_GT(travelled, 20 << 15) << "west " << west;

        // An enemy 60 units ahead comes within its engage range and shoots.
        player->speed = 0;
        angle a = player->m_yaw;
        Ref<Tank> enemy =
            addEnemy((player->m_x + 60 * fsin(a)) >> 15, (player->m_z - 60 * fcos(a)) >> 15, a + 0x4000);
        bool reached = false;
        for (int frames = 0; frames < 60000 / 64 && !reached; ++frames) {
            frameStep(64, 0, frames % 4 == 0);
            reached = enemy->distanceTo(player) <= enemy->engageRange + 0x8000 || waveCount("shoot") > 0;
        }
        EXPECT_TRUE(reached) << "west " << west;
        world->removeAllBut(player);
    }
}

} // namespace
} // namespace gametest
