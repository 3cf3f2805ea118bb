#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "GroundPictures.h"
#include "game/Battlefield.h"
#include "math/SineTable.h"
#include "media/Vilib.h"
#include "render3d/Vterrain.h"
#include "runtime/Runtime.h"
#include "scene/RenderWorkers.h"

namespace {

constexpr fixed kUnit = 0x8000;

// A battlefield of nested rectangles and slanted shapes on smoothed hills; a map of
// another size than 512 x 512 has no region squares, so every sample asks regionFast.
Ref<VpolyTerrain> makeGround(uint32_t seed, int32_t mapSize = 512) {
    initRuntime();
    Ref<VpolyTerrain> map(new VpolyTerrain());
    map->initMap(mapSize, mapSize, kBattlefieldEdgeCapacity, kBattlefieldColours);
    std::mt19937 random(seed);
    int32_t base = map->addValue(0x003000);
    map->addLine(0, 0, 0, 512 * kUnit, base, 0);
    map->addLine(511 * kUnit + 0x7800, 512 * kUnit, 511 * kUnit + 0x7800, 0, base, 0);
    // Side by side diamonds and rectangles, each inside the base.
    for (int32_t i = 0; i < 12; ++i) {
        int32_t cx = 40 + (i % 4) * 120, cz = 50 + (i / 4) * 160;
        int32_t region = map->addValue(0x002000 + static_cast<int32_t>(random() % 200) * 0x10101 + i);
        fixed x = cx * kUnit, z = cz * kUnit, r = (20 + static_cast<int32_t>(random() % 30)) * kUnit;
        if (i % 2) {
            map->addLine(x - r, z, x, z - r, base, region); // up: right side is `region`
            map->addLine(x, z - r, x + r, z, region, base); // down: right side is `base`
            map->addLine(x + r, z, x, z + r, region, base); // down, leaning back
            map->addLine(x, z + r, x - r, z, base, region); // up, leaning back
        } else {
            map->addLine(x - r, z - r, x - r, z + r, region, base);
            map->addLine(x + r, z + r, x + r, z - r, region, base);
        }
    }
    map->closeEdges();
    for (int32_t i = 0; i < map->valueCount; ++i) map->setRegionPicture(i, nullptr, i % 8);
    map->buildHeights();
    // Hills on top of the region heights, then smoothed like the real grid.
    for (int32_t n = 0; n < 40; ++n) {
        int32_t cx = static_cast<int32_t>(random() % 256), cz = static_cast<int32_t>(random() % 256);
        int32_t rise = static_cast<int32_t>(random() % 60);
        for (int32_t dz = -6; dz <= 6; ++dz)
            for (int32_t dx = -6; dx <= 6; ++dx) {
                uint8_t& h = map->heights[((cz + dz) & 255) * 256 + ((cx + dx) & 255)];
                h = static_cast<uint8_t>(
                    std::min(255, h + rise * (36 - std::min(36, dx * dx + dz * dz)) / 36));
            }
    }
    ByteArray scratch = ByteArray::create(65536);
    map->smooth(map->heights, scratch);
    map->heightsChanged();
    return map;
}

struct View {
    View(int32_t w, int32_t h, Ref<VpolyTerrain> ground, bool withPictures = true) : map(ground) {
        view = new Vterrain(w, h);
        view->map = map;
        if (withPictures) {
            pictures = new GroundPictures();
            view->library = pictures;
        }
        view->focalLength = ((std::min(w, h) >> 1) * 0x1C000) >> 15;
        view->setHorizon(h / kHorizonFraction);
        view->m_y = 10 * kUnit;
        view->setSky(kSkyTopColour, kSkyHorizonColour);
    }
    ~View() {
        view->destroyTree();
        map->destroyTree();
    }
    void aim(fixed x, fixed z, fixed above, angle heading) {
        view->m_x = x;
        view->m_z = z;
        view->m_y = heightAt(map.get(), x, z) + above;
        view->setHeading(heading);
    }
    Ref<VpolyTerrain> map;
    Ref<Vterrain> view;
    Ref<GroundPictures> pictures;
};

// Render worker pools of 2, 3 and 8 threads, and one of 8 threads that the system
// refused to start.
const std::vector<Ref<RenderWorkers>>& workerPools() {
    static const std::vector<Ref<RenderWorkers>> pools = [] {
        std::vector<Ref<RenderWorkers>> made;
        for (int32_t threads : {2, 3, 8}) made.push_back(Ref<RenderWorkers>(new RenderWorkers(threads)));
        made.push_back(Ref<RenderWorkers>(new RenderWorkers(8)));
        made.back()->setStartLimit(0);
        return made;
    }();
    return pools;
}

// Renders the rectangle with each pool, into a copy of `before` from the column tops
// `tops`, and expects the pixels `one` and column tops `oneTops` of one thread.
void expectEveryPoolDrawsTheSame(View& v, const std::vector<int32_t>& before,
                                 const std::vector<int16_t>& tops, const IntArray& one,
                                 const std::vector<int16_t>& oneTops, int32_t x0, int32_t y0, int32_t x1,
                                 int32_t y1, const char* what) {
    const int32_t w = v.view->m_width, h = v.view->m_height;
    IntArray frame = IntArray::create(w * h);
    for (const Ref<RenderWorkers>& pool : workerPools()) {
        std::copy(before.begin(), before.end(), frame.data);
        std::copy(tops.begin(), tops.end(), v.view->columnTop.data);
        v.view->renderWorkers = pool;
        v.view->renderColumns(frame, w, h, x0, y0, x1, y1);
        v.view->renderWorkers = nullptr;
        ASSERT_EQ(std::vector<int32_t>(frame.data, frame.data + frame.length),
                  std::vector<int32_t>(one.data, one.data + one.length))
            << what << " on " << pool->threads() << " threads, " << pool->startedWorkers() << " started";
        ASSERT_EQ(std::vector<int16_t>(v.view->columnTop.data, v.view->columnTop.data + w), oneTops) << what;
    }
}

uint32_t topByte(int32_t pixel) {
    return static_cast<uint32_t>(pixel) >> 24;
}

TEST(Terrain, FastColumnsMatchTheReferenceBitForBit) {
    std::mt19937 random(2024);
    struct Size {
        int32_t w, h;
    };
    for (Size size : {Size{240, 320}, Size{97, 61}, Size{320, 240}, Size{400, 24}, Size{16, 480}}) {
        View v(size.w, size.h, makeGround(random()));
        const int32_t w = size.w, h = size.h;
        for (int trial = 0; trial < 40; ++trial) {
            fixed x = static_cast<fixed>(random() % (1536 * kUnit)) - 512 * kUnit;
            fixed z = static_cast<fixed>(random() % (1536 * kUnit)) - 512 * kUnit;
            fixed above = trial % 5 == 0 ? static_cast<fixed>(random() % 10000)
                                         : static_cast<fixed>(random() % (30 * kUnit));
            v.aim(x, z, above, static_cast<angle>(random() & 0x7FFF));
            if (trial % 7 == 3) v.view->setHorizon(static_cast<int32_t>(random() % h));
            // Whole frames, then sub-rectangles over what is there (columnTop carries over).
            std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> rects = {
                {{0, 0}, {w, h}}};
            for (int i = 0; i < 3; ++i) {
                int32_t ax = static_cast<int32_t>(random() % w), bx = static_cast<int32_t>(random() % w);
                int32_t ay = static_cast<int32_t>(random() % h), by = static_cast<int32_t>(random() % h);
                rects.push_back({{std::min(ax, bx), i == 0 ? 0 : std::min(ay, by)},
                                 {std::max(ax, bx) + 1, std::max(ay, by) + 1}});
            }
            IntArray fast = IntArray::create(w * h), reference = IntArray::create(w * h);
            ShortArray tops = ShortArray::create(w);
            for (auto [from, to] : rects) {
                std::copy(v.view->columnTop.data, v.view->columnTop.data + w, tops.data);
                v.view->renderColumnsReference(reference, w, h, from.first, from.second, to.first, to.second);
                std::vector<int16_t> referenceTops(v.view->columnTop.data, v.view->columnTop.data + w);
                std::copy(tops.data, tops.data + w, v.view->columnTop.data);
                const int calls = v.pictures->calls;
                const std::vector<int32_t> before(fast.data, fast.data + w * h);
                v.view->renderColumns(fast, w, h, from.first, from.second, to.first, to.second);
                EXPECT_LE(v.pictures->calls - calls, GroundPictures::kCount) << "a look-up per picture";
                ASSERT_EQ(std::vector<int32_t>(fast.data, fast.data + w * h),
                          std::vector<int32_t>(reference.data, reference.data + w * h))
                    << w << "x" << h << " trial " << trial << " rect " << from.first << "," << from.second
                    << " " << to.first << "," << to.second;
                ASSERT_EQ(std::vector<int16_t>(v.view->columnTop.data, v.view->columnTop.data + w),
                          referenceTops);
                // Threads draw the frame of one, whatever the pool.
                if (trial % 4 == 0)
                    expectEveryPoolDrawsTheSame(v, before, std::vector<int16_t>(tops.data, tops.data + w),
                                                fast, referenceTops, from.first, from.second, to.first,
                                                to.second, "a seeded camera");
            }
        }
    }
    EXPECT_EQ(workerPools()[2]->startedWorkers(), 7) << "the march went to the workers";
}

// Renders rectangle (x0, y0, x1, y1) both ways from the same columnTop and expects the
// same pixels and columnTop, and the fast path to look each picture up once; then the
// same on every pool of threads.
void expectFastMatchesReference(View& v, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                const char* what) {
    IntArray fast = IntArray::create(w * h), reference = IntArray::create(w * h);
    std::vector<int16_t> tops(v.view->columnTop.data, v.view->columnTop.data + w);
    v.view->renderColumnsReference(reference, w, h, x0, y0, x1, y1);
    std::vector<int16_t> referenceTops(v.view->columnTop.data, v.view->columnTop.data + w);
    std::copy(tops.begin(), tops.end(), v.view->columnTop.data);
    const int fastStart = v.pictures ? v.pictures->calls : 0;
    v.view->renderColumns(fast, w, h, x0, y0, x1, y1);
    // However often the regions change, each picture is looked up once a render.
    if (v.pictures) {
        EXPECT_LE(v.pictures->calls - fastStart, GroundPictures::kCount) << what;
    }
    ASSERT_EQ(std::vector<int32_t>(fast.data, fast.data + fast.length),
              std::vector<int32_t>(reference.data, reference.data + reference.length))
        << what;
    ASSERT_EQ(std::vector<int16_t>(v.view->columnTop.data, v.view->columnTop.data + w), referenceTops)
        << what;
    expectEveryPoolDrawsTheSame(v, std::vector<int32_t>(static_cast<size_t>(w) * h, 0), tops, fast,
                                referenceTops, x0, y0, x1, y1, what);
}

TEST(Terrain, FastColumnsMatchTheReferenceAtTheExtremes) {
    struct Case {
        const char* what;
        fixed x, z, above;
        int32_t focalLength; // 0: the usual one
        bool ownStore;
    };
    const Case cases[] = {
        {"a hair above the ground", 200 * kUnit, 300 * kUnit, 100, 0, true},
        {"below the ground", 210 * kUnit, 290 * kUnit, -3 * kUnit, 0, true},
        {"high above every hill", 150 * kUnit, 150 * kUnit, 300 * kUnit, 0, true},
        {"at the map's corner, looking across the wrap", 2 * kUnit, 511 * kUnit, 4 * kUnit, 0, true},
        {"far outside the map", -5000 * kUnit, 9000 * kUnit, 6 * kUnit, 0, true},
        {"a long focal length: invF 0", 256 * kUnit, 256 * kUnit, 5 * kUnit, 0x8001, true},
        {"a focal length of 3: a wide invF", 256 * kUnit, 256 * kUnit, 5 * kUnit, 3, true},
        {"a focal length of 1: the widest", 100 * kUnit, 400 * kUnit, 8 * kUnit, 1, true},
        {"no image store: sky to the rectangle's top", 300 * kUnit, 100 * kUnit, 7 * kUnit, 0, false},
    };
    std::mt19937 random(77);
    for (int32_t mapSize : {512, 500}) {
        for (const Case& c : cases) {
            for (auto [w, h] : {std::pair{120, 160}, std::pair{33, 47}}) {
                View v(w, h, makeGround(random(), mapSize));
                if (c.focalLength) v.view->focalLength = c.focalLength;
                if (!c.ownStore) v.view->m_store = IntArray();
                for (angle heading : {0x0000, 0x2345, 0x5A5A}) {
                    v.aim(c.x, c.z, c.above, heading);
                    std::fill(v.view->columnTop.data, v.view->columnTop.data + w, int16_t{0});
                    expectFastMatchesReference(v, w, h, 0, 0, w, h, c.what);
                    expectFastMatchesReference(v, w, h, w / 4, h / 3, w - 2, h - 1, c.what);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(Terrain, FastColumnsFollowHeightsAndRegionsChangedAfterTheTablesWereBuilt) {
    View v(96, 128, makeGround(9));
    v.aim(240 * kUnit, 260 * kUnit, 5 * kUnit, 0x1000);
    expectFastMatchesReference(v, 96, 128, 0, 0, 96, 128, "first frame");
    // Smoothing the grid in place, a direct write announced by heightsChanged, and a
    // new crossing (the map closed again) each reach the fast path's tables.
    ByteArray scratch = ByteArray::create(65536);
    v.map->smooth(v.map->heights, scratch);
    expectFastMatchesReference(v, 96, 128, 0, 0, 96, 128, "smoothed");
    for (int32_t cz = 110; cz < 140; ++cz)
        for (int32_t cx = 100; cx < 140; ++cx) v.map->heights[cz * 256 + cx] = static_cast<uint8_t>(cx + cz);
    v.map->heightsChanged();
    expectFastMatchesReference(v, 96, 128, 0, 0, 96, 128, "written");
    v.map->addLine(230 * kUnit, 200 * kUnit, 250 * kUnit, 250 * kUnit, v.map->addValue(0x101010), 1);
    v.map->closeEdges();
    expectFastMatchesReference(v, 96, 128, 0, 0, 96, 128, "a new crossing");
}

TEST(Terrain, FastColumnsFollowCratersAndUnpicturedGround) {
    View v(120, 160, makeGround(5), false);
    v.aim(200 * kUnit, 300 * kUnit, 6 * kUnit, 0x1234);
    IntArray fast = IntArray::create(120 * 160), reference = IntArray::create(120 * 160);
    for (int round = 0; round < 3; ++round) {
        std::vector<int16_t> tops(v.view->columnTop.data, v.view->columnTop.data + 120);
        v.view->renderColumnsReference(reference, 120, 160, 0, 0, 120, 160);
        std::copy(tops.begin(), tops.end(), v.view->columnTop.data);
        v.view->renderColumns(fast, 120, 160, 0, 0, 120, 160);
        ASSERT_EQ(std::vector<int32_t>(fast.data, fast.data + fast.length),
                  std::vector<int32_t>(reference.data, reference.data + reference.length));
        // A crater in view changes what both paths draw.
        EXPECT_EQ(v.view->crater(195 * kUnit, 2 * kUnit, 280 * kUnit + round * 3 * kUnit, 5 * kUnit), 1);
    }
}

TEST(Terrain, ACraterUpdatesTheCellTableAsARebuildWould) {
    Ref<VpolyTerrain> map = makeGround(31);
    std::mt19937 random(5);
    ASSERT_TRUE(map->cellTable());
    // Craters anywhere, at the grid's edges and corners too (where the table wraps).
    const std::pair<fixed, fixed> places[] = {
        {0, 0},           {511 * kUnit, 3 * kUnit}, {2 * kUnit, 509 * kUnit}, {511 * kUnit, 511 * kUnit},
        {256 * kUnit, 0}, {0, 300 * kUnit}};
    for (int round = 0; round < 12; ++round) {
        auto [x, z] = round < 6 ? places[round]
                                : std::pair{static_cast<fixed>(random() % (512 * kUnit)),
                                            static_cast<fixed>(random() % (512 * kUnit))};
        map->crater(x, heightAt(map.get(), x, z) + kUnit, z, (2 + round % 4) * kUnit);
        std::vector<int32_t> updated(map->cellTable(), map->cellTable() + 4 * 65536);
        map->heightsChanged();
        std::vector<int32_t> rebuilt(map->cellTable(), map->cellTable() + 4 * 65536);
        ASSERT_EQ(updated, rebuilt) << "crater " << round;
    }
    map->destroyTree();
    // Level ground where the crater's first cells are the first of its range: the
    // level marks of the cells two columns and rows before change too.
    Ref<VpolyTerrain> level = makeGround(1);
    std::fill(level->heights.data, level->heights.data + 65536, uint8_t{40});
    level->heightsChanged();
    ASSERT_TRUE(level->cellTable());
    const fixed radius = 3 * 0x10000;
    EXPECT_EQ(level->crater(100 * 0x10000 + radius, 30 << 12, 100 * 0x10000 + radius, radius), 1);
    std::vector<int32_t> updated(level->cellTable(), level->cellTable() + 4 * 65536);
    level->heightsChanged();
    EXPECT_EQ(updated, std::vector<int32_t>(level->cellTable(), level->cellTable() + 4 * 65536));
    level->destroyTree();
}

// Flat ground at height 0 for the camera tests below.
Ref<VpolyTerrain> flatGround() {
    initRuntime();
    Ref<VpolyTerrain> map(new VpolyTerrain());
    map->initMap(kBattlefieldUnits, kBattlefieldUnits, kBattlefieldEdgeCapacity, kBattlefieldColours);
    map->addLine(0, 0, 0, 512 * kUnit, map->addValue(0x000000), 0);
    map->closeEdges();
    map->heights = ByteArray::create(65536);
    return map;
}

// The nearest ground the centre column shows, in whole units, from the bottom row's depth.
TEST(Terrain, ALowCameraStartsTheMarchAtSixteenUnits) {
    struct Case {
        fixed above;
        uint32_t nearest;
    };
    // 0.2 units up: low, the march starts at t = 128 (16 units, byte 18); 0.5 units up: at
    // t = 32, and the bottom row meets the ground near 4 units.
    for (Case c : {Case{6553, 18}, Case{16384, 6}}) {
        View v(64, 80, flatGround());
        v.aim(100 * kUnit, 100 * kUnit, c.above, 0);
        IntArray frame = IntArray::create(64 * 80);
        v.view->renderColumnsReference(frame, 64, 80, 0, 0, 64, 80);
        EXPECT_EQ(topByte(frame[79 * 64 + 32]), c.nearest) << c.above;
    }
}

TEST(Terrain, GroundPixelsCarryTheirDistancePlusTwo) {
    // A cliff whose foot is 10.3 units ahead: grid rows up to 19 are high, rows from 20 flat.
    View v(64, 80, flatGround());
    for (int32_t cz = 0; cz < 20; ++cz)
        for (int32_t cx = 0; cx < 256; ++cx) v.map->heights[cz * 256 + cx] = 255;
    v.map->heightsChanged();
    v.aim(100 * kUnit, 40 * kUnit + 10 * kUnit + 9830, kUnit, 0); // facing -z, the foot at z = 40
    IntArray frame = IntArray::create(64 * 80);
    for (bool fast : {false, true}) {
        std::fill(frame.data, frame.data + frame.length, 0);
        if (fast)
            v.view->renderColumns(frame, 64, 80, 0, 0, 64, 80);
        else
            v.view->renderColumnsReference(frame, 64, 80, 0, 0, 64, 80);
        // From the bottom up: the flat ground nearer than the cliff, then the cliff face.
        uint32_t previous = 0, cliff = 0;
        for (int32_t row = 79; row >= 0; --row) {
            uint32_t d = topByte(frame[row * 64 + 32]);
            EXPECT_GE(d, previous) << row;
            previous = d;
            if (!cliff && d >= 12) cliff = d;
        }
        EXPECT_EQ(cliff, 12u) << "the foot of the cliff, 10.3 units ahead";
        EXPECT_EQ(topByte(frame[32]), 12u) << "the cliff rises above the top row";
    }
}

TEST(Terrain, SkyGradientEndsAtTheGroundLine) {
    initRuntime();
    Ref<Vterrain> view(new Vterrain(16, 64));
    view->setHorizon(8);
    view->focalLength = 192;
    // n = horizon + fmul(192, y) / 192: 8 + 56 = 64 rows of gradient, the whole view.
    view->m_y = 56 * kUnit;
    view->setSky(0x000000, 0x0000FF);
    EXPECT_EQ(view->sky.length, 64);
    EXPECT_EQ(view->columnTop.length, 16);
    EXPECT_EQ(static_cast<uint32_t>(view->sky[0]), 0xFF000000u);
    for (int32_t r = 0; r < 64; ++r) EXPECT_NE(static_cast<uint32_t>(view->sky[r]), 0xFF0000FFu) << r;
    EXPECT_EQ(static_cast<uint32_t>(view->sky[63]), 0xFF000000u | ((255 * (63 * (0x8000 / 64))) >> 15));
    // A shorter gradient, then the horizon colour.
    view->m_y = 8 * kUnit;
    view->setSky(0x102030, 0x3399FF);
    EXPECT_EQ(static_cast<uint32_t>(view->sky[0]), 0xFF102030u);
    EXPECT_NE(static_cast<uint32_t>(view->sky[15]), 0xFF3399FFu);
    EXPECT_EQ(static_cast<uint32_t>(view->sky[16]), 0xFF3399FFu);
    // The camera far below the ground line: every row in the horizon colour.
    view->m_y = -20 * kUnit;
    view->setSky(0x102030, 0x3399FF);
    for (int32_t r = 0; r < 64; ++r) EXPECT_EQ(static_cast<uint32_t>(view->sky[r]), 0xFF3399FFu);
    view->destroyTree();
}

// Bands of columns, full height, drawn one by one into the view's own store (as a
// wipe draws them after a resize): with render workers, whatever happens between
// the bands (a crater, a move, another rectangle), the frames, stores and column
// tops are those of a view drawing band by band on one thread.
TEST(Terrain, BandsOfAWipeDrawWithWorkersWhatTheyDrawWithout) {
    Ref<VpolyTerrain> map = makeGround(10);
    map->regionSquares();
    ASSERT_FALSE(map->hasWalkDependentRows()) << "a map whose rows may go to the workers";
    View one(130, 96, map), many(130, 96, map);
    many.view->renderWorkers = new RenderWorkers(4);
    IntArray oneFrame = IntArray::create(130 * 96), manyFrame = IntArray::create(130 * 96);
    std::mt19937 random(8);
    for (int32_t wipe = 0; wipe < 12; ++wipe) {
        const fixed x = static_cast<fixed>(random() % (512 * kUnit)),
                    z = static_cast<fixed>(random() % (512 * kUnit));
        const angle heading = static_cast<angle>(random() & 0x7FFF);
        for (View* v : {&one, &many}) {
            v->aim(x, z, (3 + wipe % 4) * kUnit, heading);
            v->view->layout(0, 0, 0x8000);
        }
        for (int32_t band = 0; band * 20 < 130; ++band) {
            // Now and then something between two bands: a crater in view, a small
            // move, a rectangle that is not a band, a render elsewhere that moves
            // the column tops.
            const int32_t happening = static_cast<int32_t>(random() % 10);
            const fixed ahead = 12 * kUnit;
            const fixed cx = x + fmul(fsin(heading), ahead), cz = z - fmul(fcos(heading), ahead);
            for (View* v : {&one, &many}) {
                if (happening == 0) v->view->crater(cx, heightAt(map.get(), cx, cz), cz, 5 * kUnit);
                if (happening == 3) {
                    IntArray elsewhere = IntArray::create(130 * 96);
                    v->view->renderColumns(elsewhere, 130, 96, 0, 0, 130, 96);
                }
                if (happening == 1) {
                    v->view->m_x += kUnit / 4;
                    v->view->layout(0, 0, 0x8000);
                }
                if (happening == 2) v->view->draw(v == &one ? oneFrame : manyFrame, 130, 96, 30, 10, 70, 50);
            }
            const int32_t x0 = band * 20, x1 = std::min(130, x0 + 20);
            one.view->draw(oneFrame, 130, 96, x0, 0, x1, 96);
            many.view->draw(manyFrame, 130, 96, x0, 0, x1, 96);
            ASSERT_EQ(std::vector<int32_t>(manyFrame.data, manyFrame.data + manyFrame.length),
                      std::vector<int32_t>(oneFrame.data, oneFrame.data + oneFrame.length))
                << "wipe " << wipe << " band " << band;
            ASSERT_EQ(std::vector<int32_t>(many.view->m_store.data, many.view->m_store.data + 130 * 96),
                      std::vector<int32_t>(one.view->m_store.data, one.view->m_store.data + 130 * 96));
            ASSERT_EQ(std::vector<int16_t>(many.view->columnTop.data, many.view->columnTop.data + 130),
                      std::vector<int16_t>(one.view->columnTop.data, one.view->columnTop.data + 130));
            ASSERT_EQ(many.view->m_render, one.view->m_render);
        }
    }
}

// Counts the renders the view's cache asks for.
class CountingTerrain : public Vterrain {
public:
    using Vterrain::Vterrain;
    void renderColumns(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1) override {
        ++renders;
        Vterrain::renderColumns(target, stride, height, x0, y0, x1, y1);
    }
    int renders = 0;
};

TEST(Terrain, TheCachedImageIsRenderedOnceUntilTheCameraMoves) {
    initRuntime();
    Ref<VpolyTerrain> map = flatGround();
    Ref<CountingTerrain> view(new CountingTerrain(32, 40));
    view->map = map;
    view->focalLength = 28;
    view->setHorizon(5);
    view->m_y = 2 * kUnit;
    view->setSky(kSkyTopColour, kSkyHorizonColour);
    ASSERT_TRUE(view->m_store.data);
    IntArray target = IntArray::create(32 * 40);

    view->layout(0, 0, 0x8000);
    EXPECT_TRUE(view->m_render);
    view->draw(target, 32, 40, 0, 0, 32, 40);
    view->layout(0, 0, 0x8000);
    view->draw(target, 32, 40, 0, 0, 32, 40);
    EXPECT_EQ(view->renders, 1);
    EXPECT_FALSE(view->m_render);
    EXPECT_EQ(std::vector<int32_t>(target.data, target.data + target.length),
              std::vector<int32_t>(view->m_store.data, view->m_store.data + target.length));

    // A move renders again; a rectangle short of the bottom-right corner leaves the flag set.
    view->m_x += kUnit;
    view->layout(0, 0, 0x8000);
    view->draw(target, 32, 40, 0, 0, 20, 40);
    EXPECT_TRUE(view->m_render);
    view->draw(target, 32, 40, 0, 10, 32, 30);
    EXPECT_TRUE(view->m_render);
    view->draw(target, 32, 40, 10, 10, 32, 40);
    EXPECT_FALSE(view->m_render);
    EXPECT_EQ(view->renders, 4);
    // A crater that changes the ground renders again.
    EXPECT_EQ(view->crater(kUnit * 5, -kUnit, -kUnit * 10, 3 * kUnit), 0) << "flat ground at 0 cannot sink";
    map->heights[5 * 256 + 2] = 40;
    map->heightsChanged();
    EXPECT_EQ(view->crater(kUnit * 5, 0, kUnit * 10, 3 * kUnit), 1);
    EXPECT_TRUE(view->m_render);
    view->draw(target, 32, 40, 0, 0, 32, 40);
    EXPECT_EQ(view->renders, 5);
    view->destroyTree();
    map->destroyTree();
}

TEST(Terrain, ChildrenCloserThanEightUnitsAreHidden) {
    initRuntime();
    Ref<Vterrain> view(new Vterrain(64, 80));
    view->focalLength = 56;
    view->setHorizon(10);
    view->m_x = 100 * kUnit;
    view->m_z = 100 * kUnit;
    view->setHeading(0); // facing -z
    Ref<Vsprite> child(new Vsprite());
    child->m_width = child->m_height = 4;
    struct Case {
        fixed ahead;
        bool shown;
    };
    for (Case c : {Case{0x40000, false}, Case{0x40000 + 33, true}, Case{0x2FFFFFF, true},
                   Case{0x3000000, false}, Case{-0x100000, false}}) {
        child->m_left = child->m_top = 1;
        child->m_right = child->m_bottom = 2;
        child->m_depth = 0;
        child->m_x = view->m_x;
        child->m_z = view->m_z - c.ahead;
        child->m_y = 0;
        view->placeChild(child.get());
        if (c.shown) {
            EXPECT_EQ(child->m_depth, c.ahead);
            EXPECT_GT(child->m_effectiveScale, 0) << c.ahead;
        } else {
            EXPECT_EQ(child->m_depth, 0) << c.ahead;
            EXPECT_EQ(child->m_left | child->m_top | child->m_right | child->m_bottom, 0) << c.ahead;
        }
    }
    child->destroyTree();
    view->destroyTree();
}

} // namespace
