#pragma once
// The terrain's fast column march, on one thread and on several, against the plain
// reference march on whatever ground the SWF reader makes of some bytes; used by the
// fuzz target and by the replay of kept inputs. The fast path must stay bit-identical
// to the reference on every map, well formed or not, with any number of threads. The
// fuzz target draws a small frame, so that one run costs little more than building
// the map; kept inputs replay at the frame size they were found at as well.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "fuzz/ReaderDrivers.h"
#include "game/Battlefield.h"
#include "render3d/Vterrain.h"
#include "scene/RenderWorkers.h"
#include "tests/render3d/GroundPictures.h"

namespace terraindriver {

// The frame the fuzz target draws, and the one it drew before (when the kept inputs were found).
inline constexpr int32_t kWidth = 32, kHeight = 32;
inline constexpr int32_t kFormerWidth = 48, kFormerHeight = 64;

// Little-endian word k of the input's last 16 bytes (zero where the input is shorter).
inline uint32_t tailWord(const uint8_t* data, size_t size, int k) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        size_t at = size >= 16 ? size - 16 + static_cast<size_t>(4 * k + i) : static_cast<size_t>(4 * k + i);
        w |= static_cast<uint32_t>(at < size ? data[at] : 0) << (8 * i);
    }
    return w;
}

// Renders the rectangle through both paths from the same column tops and region
// walk, the fast one on one thread and with render workers of 3 and 8 threads;
// false, with the rectangle on stderr, when any frame differs from the reference.
inline bool compare(Vterrain* view, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1) {
    static Ref<RenderWorkers> pools[] = {nullptr, new RenderWorkers(3), new RenderWorkers(8)};
    IntArray fast = IntArray::create(width * height);
    IntArray reference = IntArray::create(width * height);
    std::vector<int16_t> tops(view->columnTop.data, view->columnTop.data + width), referenceTops(width);
    // Region lookups on a row move that row's walk, and where a row's last crossing
    // names a region the answer right of it depends on the walk: every path starts
    // from the same walk positions.
    const IntArray& cursors = view->map->rowCursor;
    std::vector<int32_t> walk(cursors.data, cursors.data + cursors.length);
    view->renderColumnsReference(reference, width, height, x0, y0, x1, y1);
    std::copy(view->columnTop.data, view->columnTop.data + width, referenceTops.begin());
    for (const Ref<RenderWorkers>& pool : pools) {
        std::copy(tops.begin(), tops.end(), view->columnTop.data);
        std::copy(walk.begin(), walk.end(), cursors.data);
        std::fill(fast.data, fast.data + width * height, 0);
        view->renderWorkers = pool;
        view->renderColumns(fast, width, height, x0, y0, x1, y1);
        view->renderWorkers = nullptr;
        if (!std::equal(fast.data, fast.data + width * height, reference.data) ||
            !std::equal(referenceTops.begin(), referenceTops.end(), view->columnTop.data)) {
            std::fprintf(stderr, "fast and reference terrain differ (rect %d,%d %d,%d, %d threads)\n", x0, y0,
                         x1, y1, pool ? pool->threads() : 1);
            return false;
        }
    }
    return true;
}

// The bytes as the battlefield drawing (their last 16 bytes also choose the camera,
// a sub-rectangle and a crater): true when both paths draw the same frames of
// width x height.
inline bool pathsAgree(const uint8_t* data, size_t size, int32_t width = kWidth, int32_t height = kHeight) {
    initRuntime();
    readerdrivers::writeFile(kBattlefieldDrawing, data, size);
    Ref<VpolyTerrain> map = loadBattlefieldMap();
    for (int32_t i = 0; i < map->valueCount; ++i) map->setRegionPicture(i, nullptr, i % 8);
    map->buildHeights();

    static Ref<GroundPictures> pictures(new GroundPictures());
    Ref<Vterrain> view(new Vterrain(width, height));
    view->map = map;
    view->library = pictures;
    const uint32_t a = tailWord(data, size, 0), b = tailWord(data, size, 1);
    const uint32_t c = tailWord(data, size, 2), d = tailWord(data, size, 3);
    view->focalLength = 8 + static_cast<int32_t>(d % 120);
    view->setHorizon(static_cast<int32_t>((d >> 8) % static_cast<uint32_t>(height)));
    const fixed x = static_cast<fixed>(a % (1024u << 15)) - (256 << 15);
    const fixed z = static_cast<fixed>(b % (1024u << 15)) - (256 << 15);
    view->m_x = x;
    view->m_z = z;
    view->m_y = heightAt(map.get(), x, z) + static_cast<fixed>(c % (40u << 15)) - (2 << 15);
    view->setHeading(static_cast<angle>(c >> 17));
    view->setSky(kSkyTopColour, kSkyHorizonColour);
    bool same = true;
    if (view->columnTop.data && view->sky.data) {
        same = compare(view.get(), width, height, 0, 0, width, height);
        // A sub-rectangle over the frame just drawn, then the same after a crater.
        const int32_t x0 = static_cast<int32_t>((d >> 16) % static_cast<uint32_t>(width)),
                      y0 = static_cast<int32_t>((d >> 24) % static_cast<uint32_t>(height));
        same = same && compare(view.get(), width, height, x0, y0, width, height);
        map->crater(x + (8 << 15), 0, z - (12 << 15), static_cast<fixed>(1 + (a >> 28)) << 15);
        std::fill(view->columnTop.data, view->columnTop.data + width, int16_t{0});
        same = same && compare(view.get(), width, height, 0, 0, width, height);
    }
    view->destroyTree();
    map->destroyTree();
    return same;
}

} // namespace terraindriver
