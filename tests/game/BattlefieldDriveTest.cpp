#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "scene/GameKeys.h"
#include "ui/Vswf.h"

namespace gametest {
namespace {

// The real battlefield of the data folder, read as the game reads it.
class RealBattlefield : public ::testing::Test, public GameWorldFixture {
protected:
    RealBattlefield() {
        Ref<VpolyTerrain> ground(new VpolyTerrain());
        Ref<Vswf> reader(new Vswf());
        reader->render(ground.get(), "layout", 512, 512, 13007, 64, 0);
        ground->values[0] = ground->values[1];
        for (int32_t i = 0; i < ground->valueCount; ++i)
            ground->setRegionPicture(i, lib.get(), groundClassOf(ground->values[i]) + groundBase);
        ground->buildHeights();
        map = ground;
        terrain->map = ground;
    }

    // The mission's start search for a strip: grass, slope below a third.
    bool findStart(bool west, fixed& x, fixed& z) {
        const fixed base = west ? 0x148000 : 0x878000;
        for (int tries = 0; tries < 100000; ++tries) {
            int32_t r1 = rand15(), r2 = rand15();
            z = 0x148000 + static_cast<int32_t>((static_cast<int64_t>(r1) * 0xD70001) >> 15);
            x = base + static_cast<int32_t>((static_cast<int64_t>(r2) * 6553601) >> 15);
            fixed slope = heightAt(map.get(), x, z) - heightAt(map.get(), x + 0x8000, z + 0x8000);
            if (map->pictureAt(x, z) == groundBase + 2 && slope > -10920 && slope < 10920) return true;
        }
        return false;
    }
};

TEST_F(RealBattlefield, APlayerDrivesForTenSecondsFromEachStripAndAnEnemyReachesIt) {
    for (bool west : {true, false}) {
        fixed x = 0, z = 0;
        ASSERT_TRUE(findStart(west, x, z));
        angle heading = west ? 0x2000 : -0x2000;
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
