// The built battlefield (data/layout) as the game reads it: the ground map the SWF
// reader makes of it against the layout tool's own painting of the source, and the
// rules a playable battlefield keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game/Battlefield.h"
#include "math/Random.h"
#include "math/SineTable.h"
#include "render3d/Vterrain.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "support/ScopedVirtualClock.h"
#include "tools/formats/LayoutColour.h"
#include "tools/formats/LayoutPlan.h"
#include "tools/formats/LayoutSource.h"

namespace {

constexpr fixed kUnit = 0x8000;

std::string readSource() {
    std::ifstream in(KORVANE_SOURCE_DIR "/assets/layout/battlefield.txt");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The game's ground map of data/layout, set up as the mission set-up does it with the
// first ground texture set: the background takes the first colour, every region the
// picture number of its ground class.
class BuiltBattlefield : public ::testing::Test {
protected:
    void SetUp() override {
        initRuntime();
        setProgramFolder(KORVANE_DATA_DIR);
        map = new VpolyTerrain();
        ASSERT_TRUE(readBattlefieldDrawing(map.get()));
        ASSERT_GT(map->valueCount, 1);
        dressBattlefield(map.get(), nullptr, 0);
    }
    void TearDown() override { map->destroyTree(); }

    // The start search of the mission set-up: the number of places drawn until one is
    // grass with a slope below a third, or 0 when none is found in `limit` tries.
    int startTries(bool eastward, int limit, fixed& x, fixed& z) {
        for (int tries = 1; tries <= limit; ++tries) {
            drawStartPlace(eastward, x, z);
            if (isStartPlace(map.get(), 0, x, z)) return tries;
        }
        return 0;
    }

    Ref<VpolyTerrain> map;
};

// The layout tool colours each region for the class the game reads from it.
TEST(LayoutColours, TheToolAndTheGameAgreeOnEveryGroundClass) {
    for (uint32_t channels = 0; channels < 8; ++channels) {
        const uint32_t colour =
            (channels & 4 ? 0x400000 : 0) | (channels & 2 ? 0x4000 : 0) | (channels & 1 ? 0x40 : 0);
        EXPECT_EQ(groundClassOf(static_cast<int32_t>(colour)), groundClassOf(colour)) << std::hex << colour;
    }
}

// The tool paints curves as curves; the game cuts them into segments at whole-unit
// precision, so the two may differ beside a curved boundary, and only there: where
// they differ, the game's colour lies within two units in the painting.
TEST_F(BuiltBattlefield, ReadsAsTheLayoutToolPaintsItInAnyOrder) {
    Layout layout;
    std::string error;
    ASSERT_TRUE(parseLayout(readSource(), layout, error)) << error;
    const std::vector<uint32_t> painted = paintLayout(layout);

    std::vector<int32_t> order(512 * 512);
    for (int32_t i = 0; i < 512 * 512; ++i) order[static_cast<size_t>(i)] = i;
    std::mt19937 random(3);
    std::vector<uint32_t> firstRead;
    int boundary = 0; // painted points beside another colour
    for (int32_t z = 1; z < 511; ++z)
        for (int32_t x = 1; x < 511; ++x) {
            uint32_t c = painted[static_cast<size_t>(z * 512 + x)];
            boundary += c != painted[static_cast<size_t>(z * 512 + x + 1)] ||
                        c != painted[static_cast<size_t>(z * 512 + x - 1)] ||
                        c != painted[static_cast<size_t>(z * 512 + x + 512)] ||
                        c != painted[static_cast<size_t>(z * 512 + x - 512)];
        }
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) std::reverse(order.begin(), order.end());
        if (pass == 2) std::shuffle(order.begin(), order.end(), random);
        int wrong = 0, beside = 0;
        std::vector<uint32_t> read(painted.size());
        for (int32_t i : order) {
            fixed x = (i % 512) * kUnit + 0x4000, z = (i / 512) * kUnit + 0x4000;
            read[static_cast<size_t>(i)] = static_cast<uint32_t>(map->values[map->regionFast(x, z)]);
        }
        for (int32_t i = 0; i < 512 * 512; ++i) {
            uint32_t colour = read[static_cast<size_t>(i)];
            if (colour == painted[static_cast<size_t>(i)]) continue;
            bool near = false;
            for (int dz = -2; dz <= 2; ++dz)
                for (int dx = -2; dx <= 2; ++dx) {
                    int x = i % 512 + dx, z = i / 512 + dz;
                    near |= x >= 0 && x < 512 && z >= 0 && z < 512 &&
                            painted[static_cast<size_t>(z * 512 + x)] == colour;
                }
            if (near) {
                ++beside;
            } else if (++wrong <= 5) {
                ADD_FAILURE() << "pass " << pass << " at " << i % 512 << "," << i / 512 << ": " << std::hex
                              << colour << " where the tool painted " << painted[static_cast<size_t>(i)];
            }
        }
        EXPECT_EQ(wrong, 0) << "pass " << pass;
        EXPECT_LT(beside, boundary / 2) << "pass " << pass << ": most of the boundary reads as painted";
        if (pass == 0)
            firstRead = read;
        else
            EXPECT_EQ(read, firstRead) << "the answers depend on the order of the look-ups";
    }
}

TEST_F(BuiltBattlefield, BothStartStripsAcceptAStartWithinAFewTries) {
    ScopedVirtualClock clock(4321);
    resetRandom();
    for (bool eastward : {true, false}) {
        int most = 0;
        for (int search = 0; search < 300; ++search) {
            fixed x = 0, z = 0;
            int tries = startTries(eastward, 64, x, z);
            ASSERT_GT(tries, 0) << (eastward ? "west" : "east") << " strip: no start in 64 tries";
            most = std::max(most, tries);
        }
        EXPECT_LE(most, 24) << (eastward ? "west" : "east") << " strip";
    }
    resetRandom();
}

TEST_F(BuiltBattlefield, NoWaterWithinTwentyUnitsOfABorder) {
    for (fixed a = 0; a < 512 * kUnit; a += kUnit / 2)
        for (fixed b = 0; b < 20 * kUnit; b += kUnit / 2)
            for (auto [x, z] : {std::pair{a, b}, std::pair{a, 512 * kUnit - 1 - b}, std::pair{b, a},
                                std::pair{512 * kUnit - 1 - b, a}})
                ASSERT_NE(map->pictureAt(x, z), GroundWater) << x / double(kUnit) << "," << z / double(kUnit);
}

TEST_F(BuiltBattlefield, OppositeBordersMatchSoTheGroundTiles) {
    const uint8_t* h = map->heights.data;
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(h[i], h[255 * 256 + i]) << "north and south, column " << i;
        EXPECT_EQ(h[i * 256], h[i * 256 + 255]) << "west and east, row " << i;
    }
    for (fixed a = 0; a < 512 * kUnit; a += kUnit) {
        EXPECT_EQ(map->pictureAt(a, 0x4000), map->pictureAt(a, 511 * kUnit + 0x4000)) << a / kUnit;
        EXPECT_EQ(map->pictureAt(0x4000, a), map->pictureAt(511 * kUnit + 0x4000, a)) << a / kUnit;
    }
}

TEST_F(BuiltBattlefield, RendersTheSameOnTheFastPathAsOnTheReference) {
    std::mt19937 random(99);
    for (auto [w, h] : {std::pair{240, 320}, std::pair{133, 90}}) {
        Ref<Vterrain> view(new Vterrain(w, h));
        view->map = map;
        view->focalLength = ((std::min(w, h) >> 1) * 0x1C000) >> 15;
        view->m_y = 10 * kUnit;
        fitTerrainSky(view.get());
        IntArray fast = IntArray::create(w * h), reference = IntArray::create(w * h);
        for (int trial = 0; trial < 30; ++trial) {
            view->m_x = static_cast<fixed>(random() % (512 * kUnit));
            view->m_z = static_cast<fixed>(random() % (512 * kUnit));
            view->m_y =
                heightAt(map.get(), view->m_x, view->m_z) + static_cast<fixed>(random() % (12 * kUnit));
            view->setHeading(static_cast<angle>(random() & 0x7FFF));
            std::vector<int16_t> tops(view->columnTop.data, view->columnTop.data + w);
            view->renderColumnsReference(reference, w, h, 0, 0, w, h);
            std::copy(tops.begin(), tops.end(), view->columnTop.data);
            view->renderColumns(fast, w, h, 0, 0, w, h);
            ASSERT_EQ(std::vector<int32_t>(fast.data, fast.data + w * h),
                      std::vector<int32_t>(reference.data, reference.data + w * h))
                << "trial " << trial;
        }
        view->destroyTree();
    }
}

} // namespace
