#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "media/Vilib.h"
#include "runtime/CountedArray.h"
#include "scene/Vsprite.h"

// A scene node drawn from polygons (the ground map is the one kind the game has).
class Vpolyn : public Vsprite {};

// The battlefield ground: a scanline region map built from the vector drawing,
// and a 256 x 256 height grid derived from it.
//
// The region map has one row per world unit of z; each row is a list of edge
// crossings sorted by x, each naming the region to its right. An edge record is
// x (bits 0-12, 1/16 unit), region (bits 13-18) and dx (bits 19-31, signed: the
// boundary's change of x across the row, held to -4095..4095, so that a boundary
// moving more than 256 units across one row keeps that slope there). While the map is built the records of
// all rows share one array with a movable free gap, so that inserting a crossing
// moves only the records between the previous and the current insertion row.
//
// Heights are bytes (h / 8 world units), cell (cx, cz) at cz x 256 + cx, one cell
// per 2 x 2 world units. Every lookup wraps: the ground repeats every 512 units.
// Game thread only: the region cache and the row cursors make lookups non-reentrant.
//
// Low memory: the map's own arrays (value tables, row starts, edge store, heights)
// are the battlefield itself, so when one cannot be had the program stops
// (fatalOutOfMemory); the fast path's tables are only a speed-up and are then
// left out (null), and the terrain view takes its plain path.
class VpolyTerrain : public Vpolyn {
public:
    // Index of colour v in the value table, added when absent. A full table
    // (every region in use) answers 0, the background; see valueTableFull.
    virtual int32_t addValue(int32_t v);
    // Inserts one crossing into `row` (x and nextX in 1/16 units). Calls with x
    // above 8191 or a row outside the map are rejected; x below 0 is taken as 0.
    // Once the store has grown to its bound every further call is rejected and
    // edgeStoreFull says so.
    virtual void addEdge(int32_t x, int32_t row, int32_t nextX, int32_t otherFill, int32_t region,
                         bool first);
    // Ends building: closes the free gap; returns the number of records.
    virtual int32_t closeEdges();
    // Sizes the map and empties the edge store (capacity records at first) and the value table.
    virtual void initMap(int32_t width, int32_t rows, int32_t capacity, int32_t tableSize);
    // Adds a boundary segment between two points in fixed map units; fillA is the
    // region to the right of a segment running down, fillB of one running up.
    virtual void addLine(fixed x0, fixed y0, fixed x1, fixed y1, int32_t fillA, int32_t fillB);
    virtual void allocTables(int32_t n);
    virtual void setRegionPicture(int32_t index, Vilib* lib, int32_t picture);
    // One 3 x 3 binomial smoothing of a 256 x 256 grid, through scratch.
    virtual void smooth(ByteArray grid, ByteArray scratch);
    // One [1 2 1] / 4 pass over lineCount lines of lineLength bytes, written transposed.
    virtual void smoothLines(ByteArray dst, ByteArray src, int32_t lineLength, int32_t lineCount);
    // Ground class (picture number) of the region at world (x, y = z).
    virtual int32_t pictureAt(fixed x, fixed y);
    // Builds the height grid from the region colours and smooths it twice.
    virtual void buildHeights();
    // Lowers every cell within radius of (x, z) to level - depth of the bowl; 1
    // when any cell changed. Craters only lower the ground.
    virtual int32_t crater(fixed x, fixed level, fixed z, fixed radius);
    // Slope shading: colour x (1 + k) for k in -0.5 .. 0.25 (k capped at 0.25),
    // half brightness below -0.5.
    virtual uint32_t shadeColour(uint32_t colour, fixed k);

    void setSize(int32_t w, int32_t h) override;
    // The top-down map, textured and slope-shaded, at the node's effective scale.
    void draw(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) override;

    // The region at (x, y), through the one-interval cache first.
    int32_t regionFast(fixed x, fixed y) {
        const int32_t cached = cachedRegion(x, y);
        return cached >= 0 ? cached : regionAt(x, y);
    }
    // The region at (x, y) when the one-interval cache holds it, else -1.
    int32_t cachedRegion(fixed x, fixed y) const {
        return cachedRegion(x, y, RegionCache{cacheRegion, cacheLo, cacheHi, cacheRow});
    }
    // The region at (x, y) by walking the row from its cursor; fills the cache.
    int32_t regionAt(fixed x, fixed y);

    // A one-interval cache of region lookups kept by the caller (the map's own is
    // cacheRegion, cacheLo, cacheHi, cacheRow): `region` is the answer on [lo, hi)
    // (1/16 units) of row `row`; row 0x80000001 holds nothing.
    struct RegionCache {
        int32_t region = 0;
        int32_t lo = 0;
        int32_t hi = 0;
        int32_t row = static_cast<int32_t>(0x80000001u);
    };
    int32_t cachedRegion(fixed x, fixed y, const RegionCache& cache) const {
        x &= mapWidth - 1;
        y &= mapHeight - 1;
        int32_t e = x >> 11;
        return cache.row == (y >> 15) && cache.lo <= e && e < cache.hi ? cache.region : -1;
    }
    // regionAt with the caller's cache and row cursors (rows() + 1 entries, each
    // inside its row, as a copy of rowCursor is) in place of the map's own: what
    // render workers use, each with its own, since regionAt writes its state. The
    // map itself is only read.
    int32_t regionAt(fixed x, fixed y, RegionCache& cache, int32_t* cursors) const;
    void invalidateRegionCache() { cacheRow = -1; }
    // Tables for the terrain view's fast path, built on first use after the map or
    // its heights changed; null when they cannot be had for want of memory.
    // cellTable()[4k .. 4k + 3], for grid cell k (the index heightAt forms). Word 0
    // is eight times the cell's highest corner (height byte << 15: no blend inside
    // the cell exceeds it, so a ray at or above it is above the ground), with
    // kCellFlat set when the four corners are equal (heightAt is word 0 >> 3
    // anywhere in the cell) and kCellLevel when the cells east, south and
    // south-east of it are flat at the same height too (so heightAt answers that
    // height anywhere in the cell and one unit further east and south). Words 1-3
    // hold heightAt's blend for corners e, d, g, f (cells k, k + 1, k + 256, k + 257,
    // wrapped): e << 12, (g - e) << 12, then the int16 pair d - e, f - g - d + e in
    // memory order; heightAt is e << 12 + (d - e) fx + ((fz ((g - e) << 12 +
    // (f - g - d + e) fx)) >> 12), the same sum regrouped (the product in 64 bits).
    static constexpr int32_t kCellFlat = 2;
    static constexpr int32_t kCellLevel = 1;
    const int32_t* cellTable();
    // regionSquares()[row * kRegionSquaresPerRow + x]: the region regionAt answers
    // everywhere in square x of the row (a quarter unit wide, one unit high), or 0xFF
    // when a crossing passes through the square (always 0xFF when the map is not
    // 512 x 512). Quarter units: most squares a crossing passes are then uniform.
    static constexpr int32_t kRegionSquaresPerRow = 2048;
    const uint8_t* regionSquares();
    // The regions a lookup may answer on this map: bit r for region r (bit 0, the
    // background, always). From every record in the edge store.
    uint64_t regionsInUse();
    // Whether some row's regionAt answers depend on where the row's walk stands (a
    // malformed drawing); such rows have no uniform squares. Valid after regionSquares().
    bool hasWalkDependentRows() const { return m_walkDependentRows; }
    // Tells the tables that `heights` was written directly; buildHeights, crater and
    // smoothLines (into `heights`) say so themselves (crater updates the cell table
    // around the crater instead of having it built anew).
    void heightsChanged() { ++m_heightsVersion; }
    // Changes whenever the heights or the regions do (as far as the map is told).
    uint64_t version() const { return (static_cast<uint64_t>(m_heightsVersion) << 32) | m_regionsVersion; }

    bool valueTableFull() const { return m_valueTableFull; }
    bool edgeStoreFull() const { return m_edgeStoreFull; }
    int32_t rows() const { return m_height; }

    int32_t cacheRegion = 0;
    int32_t cacheLo = 0;
    int32_t cacheHi = 0;
    int32_t cacheRow = -1;
    IntArray values;
    int32_t valueCount = 0;
    IntArray edges;
    int32_t edgeCapacity = 0;
    int32_t gapRow = 0;
    int32_t gapSize = 0;
    fixed mapHeight = 0;
    Ref<Vilib> library;
    IntArray regionPictures;
    fixed mapWidth = 0;
    IntArray rowStart;
    IntArray rowCursor;
    ByteArray heights;

private:
    // Moves the free gap to the end of `row`, growing the store when it is full;
    // false when it may not grow any more.
    bool moveGapBehind(int32_t row);
    void buildCellTable();
    // Recomputes the cell table where it reads the heights of the cells in columns
    // [colBegin, colEnd) and rows [rowBegin, rowEnd) (the whole table for the whole grid).
    void updateCellTable(int32_t colBegin, int32_t rowBegin, int32_t colEnd, int32_t rowEnd);
    void buildRegionSquares();
    bool m_valueTableFull = false;
    bool m_edgeStoreFull = false;
    uint32_t m_heightsVersion = 1;
    uint32_t m_regionsVersion = 1;
    uint32_t m_cellTableVersion = 0;
    uint32_t m_regionSquaresVersion = 0;
    uint32_t m_regionsInUseVersion = 0;
    uint64_t m_regionsInUse = 1;
    ByteArray m_cellTableGrid; // the grid the table was built from, held so its address stays unique
    IntArray m_cellTable;
    ByteArray m_regionSquares;
    bool m_walkDependentRows = false;
};

// Ground height at world (x, z) from a 256 x 256 grid, bilinear over the cell
// (flat cells exact); every index wraps. Inline: the terrain march calls it per step.
inline fixed gridHeightAt(const uint8_t* h, fixed x, fixed z) {
    int32_t cx = (x >> 16) & 0xFF;
    int32_t cz = z >> 16;
    int32_t k = ((cz << 8) | cx) & 0xFFFF;
    int32_t e = h[k];
    int32_t d = h[(k + 1) & 0xFFFF];
    int32_t g = h[(k + 256) & 0xFFFF];
    int32_t f = h[(k + 257) & 0xFFFF];
    if (e == d && e == g && e == f) return e << 12;
    int32_t fx = (x >> 4) & 4095;
    int32_t fz = (z >> 4) & 4095;
    int32_t top = (e << 12) + (d - e) * fx;
    int32_t bottom = (g << 12) + (f - g) * fx;
    // The product in 64 bits: across a cell whose corners differ by more than about
    // 16 units (a crater beside a plateau) it exceeds 2^31, and the height must stay
    // between the corners' heights.
    return top + static_cast<int32_t>((static_cast<int64_t>(fz) * (bottom - top)) >> 12);
}

// Per-channel linear step f (of 0x8000) from colour a towards b, each channel
// rounded down, top byte 0xFF; a itself when the two are equal. The map's texel
// blend and the sky's gradient.
inline uint32_t lerpColour(uint32_t a, uint32_t b, int32_t f) {
    if (a == b) return a;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
        int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>((ca + (((cb - ca) * f) >> 15)) & 0xFF) << shift;
    }
    return out;
}

// Slope shading of a colour (see VpolyTerrain::shadeColour).
inline uint32_t shadeColourValue(uint32_t colour, fixed k) {
    if (k < -0x4000) return static_cast<uint32_t>(static_cast<int32_t>(colour) >> 1) & 0xFF7F7F7Fu;
    if (k > 8192) k = 8192;
    int32_t r = static_cast<int32_t>((colour >> 16) & 0xFF);
    int32_t g = static_cast<int32_t>((colour >> 8) & 0xFF);
    int32_t b = static_cast<int32_t>(colour & 0xFF);
    r += (k * r) >> 15;
    g += (k * g) >> 15;
    b += (k * b) >> 15;
    if (r > 255) r = 255;
    if (g > 255) g = 255;
    if (b > 255) b = 255;
    return 0xFF000000u | static_cast<uint32_t>(r << 16) | static_cast<uint32_t>(g << 8) |
           static_cast<uint32_t>(b);
}

// Ground height at world (x, z), bilinear over the grid cell (flat cells exact);
// 0 before the grid is built.
fixed heightAt(const VpolyTerrain* map, fixed x, fixed z);
// The height of the grid cell under (x, z), without interpolation.
fixed cellHeightAt(const VpolyTerrain* map, fixed x, fixed z);
// The region index at (x, y = z).
inline int32_t regionAt(VpolyTerrain* map, fixed x, fixed y) {
    return map->regionAt(x, y);
}

// The height byte a region colour stands for: its low byte when non-zero, else
// byte 1 when non-zero, else byte 2.
constexpr int32_t heightByteOf(int32_t colour) {
    if (colour & 0xFF) return colour & 0xFF;
    if ((colour >> 8) & 0xFF) return (colour >> 8) & 0xFF;
    return (colour >> 16) & 0xFF;
}
