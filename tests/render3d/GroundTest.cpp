#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "GroundPictures.h"
#include "game/Battlefield.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Runtime.h"

namespace {

constexpr fixed kUnit = 0x8000;

// A 512 x 512 map, ready for edges.
Ref<VpolyTerrain> makeMap(int32_t capacity = kBattlefieldEdgeCapacity) {
    initRuntime();
    Ref<VpolyTerrain> map(new VpolyTerrain());
    map->initMap(kBattlefieldUnits, kBattlefieldUnits, capacity, kBattlefieldColours);
    return map;
}

// Axis-aligned rectangles, each given as a region of the map: a later one lies on an
// earlier one (they nest or stand apart), as the drawing tool writes them.
struct Rect {
    int32_t x0, z0, x1, z1; // whole units, half-open
    int32_t colour;
};

// Adds the boundaries of nested rectangles the way the SWF reader would: the west side
// running down with the rectangle's region on its right, the east side running up with
// the region outside (the enclosing one) on its right.
void addRects(VpolyTerrain* map, const std::vector<Rect>& rects, std::vector<int32_t>& regionOf) {
    regionOf.clear();
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        int32_t inside = map->addValue(r.colour);
        int32_t outside = 0;
        for (size_t j = i; j-- > 0;) {
            const Rect& p = rects[j];
            if (p.x0 <= r.x0 && r.x1 <= p.x1 && p.z0 <= r.z0 && r.z1 <= p.z1) {
                outside = regionOf[j];
                break;
            }
        }
        regionOf.push_back(inside);
        int32_t x1 = std::min(r.x1 * kUnit, 511 * kUnit + 0x7800);
        map->addLine(r.x0 * kUnit, r.z0 * kUnit, r.x0 * kUnit, r.z1 * kUnit, inside, outside);
        map->addLine(x1, r.z1 * kUnit, x1, r.z0 * kUnit, inside, outside);
    }
}

// The region a point lies in by painting the rectangles in order.
int32_t paintedRegion(const std::vector<Rect>& rects, const std::vector<int32_t>& regionOf, fixed x,
                      fixed z) {
    int32_t region = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        int32_t rx1 = std::min(r.x1 * kUnit, 511 * kUnit + 0x7800);
        if (x >= r.x0 * kUnit && x < rx1 && z >= r.z0 * kUnit && z < r.z1 * kUnit) region = regionOf[i];
    }
    return region;
}

const std::vector<Rect> kRects = {
    {0, 0, 512, 512, 0x003000},     {40, 30, 200, 180, 0x003800},  {60, 50, 120, 90, 0x004000},
    {130, 60, 190, 170, 0x000020},  {300, 10, 420, 500, 0x300000}, {310, 200, 400, 260, 0x203000},
    {250, 300, 260, 301, 0x002028}, {0, 400, 100, 512, 0x400028},
};

TEST(Ground, HeightBytesComeFromTheFirstNonZeroByteFromTheLow) {
    struct Case {
        int32_t colour, byte;
    };
    for (Case c : {Case{0x00000A00, 0x0A}, Case{0x00030005, 5}, Case{0, 0}, Case{0x00300000, 0x30},
                   Case{0x00404030, 0x30}})
        EXPECT_EQ(heightByteOf(c.colour), c.byte) << std::hex << c.colour;

    // Through the map: the west half 0x0A (byte 1), the east half 5 (byte 0 of 0x030005).
    Ref<VpolyTerrain> map = makeMap();
    std::vector<int32_t> regions;
    addRects(map.get(), {{0, 0, 512, 512, 0x00000A00}, {256, 0, 480, 512, 0x00030005}}, regions);
    map->closeEdges();
    map->buildHeights();
    EXPECT_EQ(heightAt(map.get(), 100 * kUnit, 300 * kUnit), 0x0A << 12);
    EXPECT_EQ(heightAt(map.get(), 400 * kUnit, 300 * kUnit), 5 << 12);
    EXPECT_EQ(cellHeightAt(map.get(), 400 * kUnit, 300 * kUnit), 5 << 12);
    map->destroyTree();
}

TEST(Ground, HeightAtInterpolatesWrapsAndKeepsFlatCellsExact) {
    Ref<VpolyTerrain> map = makeMap();
    map->heights = ByteArray::create(65536);
    uint8_t* h = map->heights.data;
    h[10 * 256 + 4] = h[10 * 256 + 5] = h[11 * 256 + 4] = h[11 * 256 + 5] =
        40; // a flat cell at (8..10, 20..22)
    // The neighbour east of column 255 is the next index with the 16-bit wrap: column 0
    // of the next row.
    h[7 * 256 + 255] = h[8 * 256 + 255] = 16;
    h[8 * 256 + 0] = h[9 * 256 + 0] = 48;

    for (fixed x : {8 * kUnit, 8 * kUnit + 1, 9 * kUnit + 0x4321, 10 * kUnit - 1})
        EXPECT_EQ(heightAt(map.get(), x, 21 * kUnit), 40 << 12) << x;

    // x = 511.9 lies in column 255, nine tenths of the way to column 0 (which wraps).
    fixed x = 511 * kUnit + 0x7333, z = 14 * kUnit;
    int32_t fx = (x >> 4) & 4095;
    EXPECT_EQ(heightAt(map.get(), x, z), (16 << 12) + (48 - 16) * fx);
    EXPECT_EQ(heightAt(map.get(), x - 512 * kUnit, z - 512 * kUnit), heightAt(map.get(), x, z));
    EXPECT_EQ(heightAt(map.get(), x + 512 * kUnit, z + 1024 * kUnit), heightAt(map.get(), x, z));
    // Along z the grid wraps too: row 255 blends with row 0.
    h[255 * 256 + 100] = 80;
    EXPECT_EQ(heightAt(map.get(), 200 * kUnit, 511 * kUnit), (80 << 12) / 2);
    EXPECT_EQ(cellHeightAt(map.get(), -312 * kUnit, -kUnit), 80 << 12);
    // A cliff inside one cell (three corners at 252, one cratered to 0): the blend
    // stays between the corners, also where its product passes 2^31.
    h[50 * 256 + 60] = h[50 * 256 + 61] = h[51 * 256 + 60] = 252;
    h[51 * 256 + 61] = 0;
    for (fixed f : {0, 0x4000, 0xF000, 0xFFFF}) {
        const fixed height = heightAt(map.get(), 120 * kUnit + f, 100 * kUnit + f);
        EXPECT_GE(height, 0) << f;
        EXPECT_LE(height, 252 << 12) << f;
    }
    EXPECT_EQ(heightAt(map.get(), 120 * kUnit + 0xFFFF, 100 * kUnit + 0xFFFF),
              (252 << 12) + static_cast<int32_t>((int64_t{4095} * -252 * 4095) >> 12));
    map->destroyTree();
}

TEST(Ground, SmoothLinesWeighsNeighboursAndWritesTransposed) {
    Ref<VpolyTerrain> map = makeMap();
    ByteArray src = ByteArray::create(8), dst = ByteArray::create(8);
    const uint8_t line[8] = {10, 10, 10, 40, 0, 255, 255, 100};
    std::copy(line, line + 8, src.data);
    map->smoothLines(dst, src, 4, 2); // two lines of four, written as four lines of two
    const uint8_t expected[8] = {10, 63, 10, 191, 17, 216, 32, 138};
    EXPECT_EQ(std::vector<uint8_t>(dst.data, dst.data + 8), std::vector<uint8_t>(expected, expected + 8));
    map->destroyTree();
}

TEST(Ground, CratersOnlyLowerTheGround) {
    Ref<VpolyTerrain> map = makeMap();
    map->heights = ByteArray::create(65536);
    std::fill(map->heights.data, map->heights.data + 65536, uint8_t{48}); // 6.0 units everywhere
    std::vector<uint8_t> before(map->heights.data, map->heights.data + 65536);

    EXPECT_EQ(map->crater(100 * kUnit, 10 * kUnit, 100 * kUnit, 3 * kUnit), 0)
        << "the bowl lies above the ground";
    EXPECT_EQ(std::vector<uint8_t>(map->heights.data, map->heights.data + 65536), before);

    EXPECT_EQ(map->crater(100 * kUnit, 6 * kUnit, 100 * kUnit, 3 * kUnit), 1);
    EXPECT_EQ(map->heights[50 * 256 + 50], 24) << "the centre sinks by the radius";
    int changed = 0;
    for (int i = 0; i < 65536; ++i) {
        EXPECT_LE(map->heights[i], before[i]);
        changed += map->heights[i] != before[i];
    }
    EXPECT_GT(changed, 4);
    EXPECT_LT(changed, 16);
    // A deep bowl stops at 0; cells at the map's edge are clipped, not wrapped.
    EXPECT_EQ(map->crater(0, kUnit, 0, 6 * kUnit), 1);
    EXPECT_EQ(map->heights[0], 0);
    EXPECT_EQ(map->heights[255 * 256 + 255], 48);
    EXPECT_EQ(map->crater(0x7FFF0000, kUnit, 0x7FFF0000, 0x7FFFFFFF), 0) << "a radius that overflows";
    map->destroyTree();
}

TEST(Ground, ShadeColourScalesBrightensAndHalves) {
    Ref<VpolyTerrain> map = makeMap();
    struct Case {
        uint32_t colour;
        fixed k;
        uint32_t shaded;
    };
    for (Case c : {Case{0x00808080, 8192, 0xFFA0A0A0}, Case{0x00808080, 100000, 0xFFA0A0A0},
                   Case{0x00808080, -0x4001, 0x00404040}, Case{0x00808080, -0x4000, 0xFF404040},
                   Case{0x00FFF000, 8192, 0xFFFFFF00}, Case{0x12345678, 0, 0xFF345678},
                   Case{0x80FF00FF, -0x8000, 0xC07F007F}})
        EXPECT_EQ(map->shadeColour(c.colour, c.k), c.shaded) << std::hex << c.colour << " " << c.k;
    map->destroyTree();
}

TEST(Ground, EqualCrossingsSortByDxOnlyOnABoundarysFirstRow) {
    Ref<VpolyTerrain> map = makeMap();
    map->addEdge(100, 5, 140, 0, 1, true);
    map->addEdge(100, 5, 90, 0, 2, true);  // first row, smaller dx: before
    map->addEdge(100, 5, 120, 0, 3, true); // between the two
    map->addEdge(100, 6, 140, 0, 1, false);
    map->addEdge(100, 6, 90, 0, 2, false); // a later row: after the equal one
    map->addEdge(50, 6, 50, 0, 4, false);
    map->addEdge(8191, 7, 8191, 0, 5, true);
    map->addEdge(8192, 7, 8192, 0, 6, true); // beyond the range: rejected
    map->addEdge(10, 512, 10, 0, 6, true);   // a row outside the map: rejected
    map->addEdge(-5, 7, 5, 0, 7, true);      // taken as x = 0
    EXPECT_EQ(map->closeEdges(), 8);

    auto row = [&](int r) {
        std::vector<int32_t> out;
        for (int32_t k = map->rowStart[r]; k < map->rowStart[r + 1]; ++k)
            out.push_back((map->edges[k] >> 13) & 63);
        return out;
    };
    EXPECT_EQ(row(5), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(row(6), (std::vector<int32_t>{4, 1, 2}));
    EXPECT_EQ(row(7), (std::vector<int32_t>{7, 5}));
    EXPECT_EQ(map->edges[map->rowStart[5]] >> 19, -10);
    EXPECT_EQ(map->edges[map->rowStart[7]] & 0x1FFF, 0);
    EXPECT_EQ(map->edges[map->rowStart[7]] >> 19, 5);
    map->destroyTree();
}

TEST(Ground, CloseEdgesCountsEveryCrossingWhereverTheGapWas) {
    std::mt19937 random(7);
    for (int32_t capacity : {1, 100, kBattlefieldEdgeCapacity}) {
        Ref<VpolyTerrain> map = makeMap(capacity);
        std::vector<std::vector<int32_t>> meant(512);
        int calls = 0;
        for (int i = 0; i < 6000; ++i) {
            int32_t row = static_cast<int32_t>(random() % 512), x = static_cast<int32_t>(random() % 8192);
            map->addEdge(x, row, x, 0, i & 63, false);
            meant[row].push_back(x);
            ++calls;
        }
        // The last insertion lands in a middle row, so the gap is left inside the store,
        // and again at the last row, so the gap is left behind it.
        map->addEdge(0, 200, 0, 0, 1, false);
        meant[200].push_back(0);
        map->addEdge(0, 511, 0, 0, 1, false);
        meant[511].push_back(0);
        calls += 2;
        EXPECT_EQ(map->closeEdges(), calls) << capacity;
        EXPECT_EQ(map->closeEdges(), calls) << "closing again changes nothing";
        EXPECT_EQ(map->rowStart[512], calls);
        for (int r = 0; r < 512; ++r) {
            std::vector<int32_t> got;
            for (int32_t k = map->rowStart[r]; k < map->rowStart[r + 1]; ++k)
                got.push_back(map->edges[k] & 0x1FFF);
            std::sort(meant[r].begin(), meant[r].end());
            ASSERT_EQ(got, meant[r]) << "row " << r;
        }
        map->destroyTree();
    }
}

TEST(Ground, ValueTableStartsWithTheBackgroundAndAnswersZeroWhenFull) {
    Ref<VpolyTerrain> map = makeMap();
    EXPECT_EQ(map->addValue(0), 0) << "black shares the background region";
    EXPECT_EQ(map->addValue(0x003000), 1);
    EXPECT_EQ(map->addValue(0x000020), 2);
    EXPECT_EQ(map->addValue(0x003000), 1);
    for (int32_t i = 3; i < 64; ++i) EXPECT_EQ(map->addValue(0x010000 * i), i);
    EXPECT_FALSE(map->valueTableFull());
    EXPECT_EQ(map->addValue(0x7F7F7F), 0);
    EXPECT_TRUE(map->valueTableFull());
    EXPECT_EQ(map->addValue(0x000020), 2);
    map->destroyTree();
}

TEST(Ground, RegionsOfKnownRectanglesWhateverTheQueryOrder) {
    Ref<VpolyTerrain> map = makeMap();
    std::vector<int32_t> regions;
    addRects(map.get(), kRects, regions);
    map->closeEdges();

    std::vector<std::pair<fixed, fixed>> points;
    std::mt19937 random(11);
    for (int z = 0; z < 512; ++z)
        for (int x = 0; x < 512; x += 3) points.push_back({x * kUnit + 0x4000, z * kUnit + 0x4000});
    for (int i = 0; i < 20000; ++i)
        points.push_back(
            {static_cast<fixed>(random() % (512 * kUnit)), static_cast<fixed>(random() % (512 * kUnit))});
    std::vector<int32_t> painted;
    for (auto [x, z] : points) painted.push_back(paintedRegion(kRects, regions, x, z));

    auto scan = [&](const std::vector<size_t>& order, bool throughCache) {
        std::vector<int32_t> got(points.size());
        for (size_t i : order) {
            auto [x, z] = points[i];
            got[i] = throughCache ? map->regionFast(x, z) : map->regionAt(x, z);
        }
        return got;
    };
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    EXPECT_EQ(scan(order, false), painted) << "forwards";
    EXPECT_EQ(scan(order, true), painted) << "forwards through the cache";
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(scan(order, true), painted) << "backwards";
    std::shuffle(order.begin(), order.end(), random);
    EXPECT_EQ(scan(order, true), painted) << "shuffled";
    EXPECT_EQ(scan(order, false), painted) << "shuffled, no cache";

    // Lookups wrap, and pictureAt answers the region's picture.
    for (int32_t i = 0; i < map->valueCount; ++i) map->setRegionPicture(i, nullptr, 100 + i);
    EXPECT_EQ(map->regionAt(-512 * kUnit + 70 * kUnit, 1024 * kUnit + 60 * kUnit), regions[2]);
    EXPECT_EQ(map->pictureAt(70 * kUnit, 60 * kUnit), 100 + regions[2]);
    EXPECT_EQ(map->pictureAt(140 * kUnit, 100 * kUnit), 100 + regions[3]);
    map->destroyTree();
}

// Boundaries running down from (x0, z0) to (x1, z1), in units, with region kInside
// to their right, on a map of region kOutside from x = 0 on; every row ends in the
// background from x = 500 on.
constexpr int32_t kInside = 1, kOutside = 2;
struct Boundary {
    int32_t x0, z0, x1, z1;
};
Ref<VpolyTerrain> mapWithBoundaries(std::initializer_list<Boundary> boundaries) {
    Ref<VpolyTerrain> map = makeMap();
    map->addValue(0x003000);
    map->addLine(0, 0, 0, 512 * kUnit, map->addValue(0x002000), 0);
    for (const Boundary& b : boundaries)
        map->addLine(b.x0 * kUnit, b.z0 * kUnit, b.x1 * kUnit, b.z1 * kUnit, kInside, kInside);
    map->addLine(500 * kUnit, 512 * kUnit, 500 * kUnit, 0, 0, 0);
    return map;
}

TEST(Ground, SlantedBoundariesAreSplitAtTheirExactX) {
    // One boundary from (100, 10) down to (300, 20): 20 units of x per row.
    Ref<VpolyTerrain> map = mapWithBoundaries({{100, 10, 300, 20}});
    EXPECT_EQ(map->closeEdges(), 2 * 512 + 10);
    for (int32_t z = 10 * kUnit; z < 20 * kUnit; z += 0x1234)
        for (int32_t x = 90 * kUnit; x < 310 * kUnit; x += 0x777) {
            // The boundary's x at this depth, in 1/16 units with the row's fraction.
            int32_t edgeX = 100 * 16 + ((z - 10 * kUnit) >> 15) * 320;
            int32_t atPoint = edgeX * 2048 + (((z & 0x7FFF) * 320) >> 4);
            EXPECT_EQ(map->regionAt(x, z), x >= atPoint ? kInside : kOutside) << x << " " << z;
        }
    map->destroyTree();
}

TEST(Ground, AShallowBoundaryKeepsTheSteepestSlopeARecordHolds) {
    // Two boundaries crossing a whole row each, 392 units across it: row 10 from x = 8
    // to 400 (running right), row 30 from 400 back to 8. A record holds 256 units
    // of x per row at most, so in its row the boundary leans that far and no further.
    Ref<VpolyTerrain> map = mapWithBoundaries({{8, 10, 400, 11}, {400, 30, 8, 31}});
    map->closeEdges();
    auto dxOf = [&](int32_t row) { return map->edges[map->rowStart[row] + 1] >> 19; };
    EXPECT_EQ(dxOf(10), 4095);
    EXPECT_EQ(dxOf(30), -4095);
    struct Case {
        int32_t row, x; // units
        fixed depth;    // into the row
        bool inside;    // right of the boundary both as drawn and as held
    };
    for (Case c : {Case{10, 50, 0x4000, false}, Case{10, 100, 0x7000, false}, Case{10, 300, 0x4000, true},
                   Case{30, 100, 0x4000, false}, Case{30, 350, 0x4000, true}, Case{30, 450, 0x7000, true}})
        EXPECT_EQ(map->regionAt(c.x * kUnit, c.row * kUnit + c.depth), c.inside ? kInside : kOutside)
            << c.x << " in row " << c.row;
    map->destroyTree();
}

TEST(Ground, TheMapFromAboveShowsRegionPicturesShadedBySlope) {
    Ref<VpolyTerrain> map = makeMap();
    std::vector<int32_t> regions;
    addRects(map.get(), kRects, regions);
    map->closeEdges();
    Ref<GroundPictures> pictures(new GroundPictures());
    for (int32_t i = 0; i < map->valueCount; ++i) map->setRegionPicture(i, pictures.get(), i % 8);
    map->heights = ByteArray::create(65536);
    std::fill(map->heights.data, map->heights.data + 65536, uint8_t{48});
    for (int32_t cx = 0; cx < 256; ++cx) map->heights[100 * 256 + cx] = 120; // a ridge along z = 200
    map->heightsChanged();

    // One pixel a unit: texels unfiltered, every other texel column and row.
    map->m_effectiveScale = 0x8000;
    IntArray target = IntArray::create(512 * 512);
    map->draw(target, 512, 512, 0, 0, 512, 512);
    int shaded = 0;
    for (int32_t y = 0; y < 512; y += y >= 196 && y < 203 ? 1 : 7)
        for (int32_t x = 0; x < 512; x += 5) {
            fixed wx = x * kUnit, wz = y * kUnit;
            int32_t region = paintedRegion(kRects, regions, wx, wz);
            uint32_t texel = static_cast<uint32_t>(
                pictures->getPicture(region % 8)->pixels[((2 * y) & 63) * 64 + ((2 * x) & 63)]);
            fixed dh = heightAt(map.get(), wx, wz) - heightAt(map.get(), wx + kUnit, wz + kUnit);
            uint32_t meant = dh == 0 || dh == 1 ? texel : map->shadeColour(texel, dh >> 1);
            shaded += meant != texel;
            ASSERT_EQ(static_cast<uint32_t>(target[y * 512 + x]), meant) << x << "," << y;
        }
    EXPECT_GT(shaded, 100) << "the ridge's slopes are shaded";

    // Four pixels a unit: blended between neighbouring texels along the row (the blend
    // moves half the difference across one texel).
    map->m_effectiveScale = 0x20000;
    map->draw(target, 512, 512, 0, 0, 64, 64);
    const int32_t* texels = pictures->getPicture(regions[0] % 8)->pixels.data;
    for (int32_t x = 0; x < 8; ++x) {
        int32_t wx = x * 0x2000, u = (wx >> 14) & 63, fx = wx & 0x3FFF;
        uint32_t a = static_cast<uint32_t>(texels[u]), b = static_cast<uint32_t>(texels[(u + 1) & 63]);
        uint32_t meant = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            int32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            meant |= static_cast<uint32_t>(ca + (((cb - ca) * fx) >> 15)) << shift;
        }
        if (a == b) meant = a;
        uint32_t s0 = static_cast<uint32_t>(texels[64 + u]),
                 s1 = static_cast<uint32_t>(texels[64 + ((u + 1) & 63)]);
        uint32_t below = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            int32_t ca = (s0 >> shift) & 0xFF, cb = (s1 >> shift) & 0xFF;
            below |= static_cast<uint32_t>(ca + (((cb - ca) * fx) >> 15)) << shift;
        }
        if (s0 == s1) below = s0;
        if (meant != below) meant |= 0xFF000000u; // row 0, fz = 0: the row blend keeps the first row
        EXPECT_EQ(static_cast<uint32_t>(target[x]), meant) << x;
    }
    map->destroyTree();
}

} // namespace
