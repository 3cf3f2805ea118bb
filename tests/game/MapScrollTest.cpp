#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "game/Battlefield.h"
#include "shell/core/HeadlessDisplay.h"

namespace {

constexpr fixed kUnit = 0x8000;

// The top-down map at the game's scale (80 units across the view): wherever the
// player stands, the map covers the whole view, the camera stands where the map's
// offset puts the view's centre, and away from the edges that is the player.
TEST(MapScroll, TheMapCoversTheViewAndCentresThePlayerAwayFromItsEdges) {
    Ref<HeadlessDisplay> display(new HeadlessDisplay());
    for (auto [w, h] : {std::pair{240, 320}, std::pair{480, 640}, std::pair{640, 200}}) {
        Ref<V3dView> view(new V3dView());
        view->setShell(display.get());
        view->setSize(w, h);
        useMapProjection(view.get());
        Ref<VpolyTerrain> map(new VpolyTerrain());
        map->setScale(static_cast<fixed>(static_cast<int64_t>(w) * 32768 / 80));
        const fixed s = map->m_scale;
        const int32_t span = static_cast<int32_t>((512LL * s) >> 15);
        for (auto [x, z] : {std::pair{256, 256}, std::pair{0, 0}, std::pair{5, 500}, std::pair{511, 3},
                            std::pair{300, 40}, std::pair{40, 480}}) {
            scrollMapTo(view.get(), map.get(), x * kUnit, z * kUnit);
            const int32_t ox = map->m_offsetX >> 15, oz = map->m_offsetY >> 15;
            const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " +
                                      std::to_string(x) + "," + std::to_string(z);
            EXPECT_LE(ox, 0) << where;
            EXPECT_GE(ox + span, w) << where;
            EXPECT_LE(oz, 0) << where;
            EXPECT_GE(oz + span, h) << where;
            EXPECT_LE(std::abs(((view->centreX - fmul(view->m_x, s)) >> 15) - ox), 1) << where;
            EXPECT_LE(std::abs(((view->centreY - fmul(view->m_z, s)) >> 15) - oz), 1) << where;
            EXPECT_EQ(view->m_y, (0x40000000 / s) * view->focalLength) << where;
            if (x == 256 && z == 256) {
                EXPECT_EQ(view->m_x, x * kUnit) << where;
                EXPECT_EQ(view->m_z, z * kUnit) << where;
            }
        }
        map->destroyTree();
        view->destroyTree();
    }
}

} // namespace
