#include "render3d/VpolyTerrain.h"

#include <algorithm>
#include <cstring>

#include "media/Vpicture.h"

namespace {
constexpr int32_t kGridSide = 256;
constexpr int32_t kGridCells = kGridSide * kGridSide;
constexpr int32_t kStoreGrowth = 2048;
// The most records the edge store grows to. A 512-row battlefield needs a few tens of
// thousands; the bound keeps a hostile drawing from taking unbounded memory and time.
constexpr int32_t kMaxEdgeRecords = 1 << 18;
// The largest change of x across a row an edge record holds (its 13-bit signed dx
// field, 1/16 units: 256 units); a shallower boundary keeps this slope in its row.
constexpr int32_t kMaxEdgeDx = 4095;

inline int32_t recordX(int32_t record) {
    return record & 0x1FFF;
}
inline int32_t recordRegion(int32_t record) {
    return (record >> 13) & 63;
}
inline int32_t recordDx(int32_t record) {
    return record >> 19;
}

inline uint32_t mulWrap(int32_t a, int32_t b) {
    return static_cast<uint32_t>(a) * static_cast<uint32_t>(b);
}
} // namespace

void VpolyTerrain::setSize(int32_t w, int32_t h) {
    m_width = w;
    m_height = h;
    mapWidth = static_cast<int32_t>(static_cast<uint32_t>(w) << 15);
    mapHeight = static_cast<int32_t>(static_cast<uint32_t>(h) << 15);
}

void VpolyTerrain::allocTables(int32_t n) {
    values = IntArray::createRequired(n);
    regionPictures = IntArray::createRequired(n);
    valueCount = 1;
    m_valueTableFull = false;
}

int32_t VpolyTerrain::addValue(int32_t v) {
    for (int32_t i = 0; i < valueCount && i < values.length; ++i)
        if (values[i] == v) return i;
    // The region field of an edge record holds 0..63, whatever the table size.
    if (valueCount >= values.length || valueCount > 63) {
        m_valueTableFull = true;
        return 0;
    }
    values[valueCount] = v;
    return valueCount++;
}

void VpolyTerrain::setRegionPicture(int32_t index, Vilib* lib, int32_t picture) {
    library = lib;
    if (index >= 0 && index < regionPictures.length) regionPictures[index] = picture;
    ++m_regionsVersion; // the region squares depend on which regions share a picture
}

void VpolyTerrain::initMap(int32_t width, int32_t rows, int32_t capacity, int32_t tableSize) {
    allocTables(tableSize);
    setSize(width, rows);
    if (rowStart.data && rowStart.length == rows + 1) {
        for (int32_t i = 0; i <= rows; ++i) rowStart[i] = rowCursor[i] = 0;
    } else {
        rowStart = IntArray::createRequired(rows + 1);
        rowCursor = IntArray::createRequired(rows + 1);
    }
    if (!edges.data || edges.length != capacity) edges = IntArray::createRequired(capacity);
    edgeCapacity = edges.length;
    gapRow = rows;
    if (rowStart.data) rowStart[rows] = edgeCapacity;
    gapSize = edgeCapacity;
    cacheRow = -1;
    m_edgeStoreFull = false;
    ++m_regionsVersion;
}

bool VpolyTerrain::moveGapBehind(int32_t row) {
    const int32_t rows = m_height;
    int32_t* e = edges.data;
    if (gapSize == 0) {
        // Full: grow by a block and open the gap right behind this row.
        if (edgeCapacity + kStoreGrowth > kMaxEdgeRecords) return false;
        int32_t end = rowStart[row + 1];
        IntArray bigger = IntArray::create(edgeCapacity + kStoreGrowth);
        if (!bigger.data) fatalOutOfMemory(static_cast<uint64_t>(edgeCapacity + kStoreGrowth) * 4);
        std::memcpy(bigger.data, e, static_cast<size_t>(end) * 4);
        std::memcpy(bigger.data + end + kStoreGrowth, e + end, static_cast<size_t>(edgeCapacity - end) * 4);
        edges = bigger;
        edgeCapacity += kStoreGrowth;
        for (int32_t r = row + 1; r <= rows; ++r) rowStart[r] += kStoreGrowth;
        gapSize = kStoreGrowth;
    } else if (gapRow > row + 1) {
        // The gap lies after this row: move the rows in between forward over it.
        int32_t from = rowStart[row + 1];
        int32_t count = rowStart[gapRow] - gapSize - from;
        std::memmove(e + from + gapSize, e + from, static_cast<size_t>(count) * 4);
        for (int32_t r = row + 1; r < gapRow; ++r) rowStart[r] += gapSize;
    } else if (gapRow < row + 1) {
        // The gap lies before: move the rows from the gap up to this one back into it.
        int32_t from = rowStart[gapRow];
        int32_t count = rowStart[row + 1] - from;
        std::memmove(e + from - gapSize, e + from, static_cast<size_t>(count) * 4);
        for (int32_t r = gapRow; r <= row; ++r) rowStart[r] -= gapSize;
    }
    gapRow = row + 1;
    return true;
}

void VpolyTerrain::addEdge(int32_t x, int32_t row, int32_t nextX, int32_t otherFill, int32_t region,
                           bool first) {
    if (x > 8191 || row < 0 || row >= m_height || !edges.data || !rowStart.data) return;
    if (x < 0) x = 0;
    int32_t dx = nextX - x;
    if (dx > kMaxEdgeDx) dx = kMaxEdgeDx;
    if (dx < -kMaxEdgeDx) dx = -kMaxEdgeDx;

    if (!moveGapBehind(row)) {
        m_edgeStoreFull = true;
        return;
    }
    int32_t begin = rowStart[row];
    int32_t end = rowStart[row + 1] - gapSize; // the gap now starts here
    int32_t i = begin;
    while (i < end) {
        int32_t record = edges[i];
        int32_t rx = recordX(record);
        if (rx > x || (rx == x && first && dx < recordDx(record))) break;
        ++i;
    }
    ++m_regionsVersion;
    std::memmove(edges.data + i + 1, edges.data + i, static_cast<size_t>(end - i) * 4);
    edges[i] = x | ((region & 63) << 13) | static_cast<int32_t>(static_cast<uint32_t>(dx) << 19);
    gapSize -= 1;
}

int32_t VpolyTerrain::closeEdges() {
    m_stamp += 1;
    const int32_t rows = m_height;
    if (!rowStart.data) return 0;
    // Close the gap, wherever it is: behind the last row too, so that no row ever
    // reads the stale records it holds.
    if (gapSize > 0 && gapRow <= rows) {
        int32_t from = rowStart[gapRow];
        std::memmove(edges.data + from - gapSize, edges.data + from,
                     static_cast<size_t>(edgeCapacity - from) * 4);
        for (int32_t r = gapRow; r <= rows; ++r) rowStart[r] -= gapSize;
    }
    for (int32_t r = 0; r < rows; ++r) rowCursor[r] = rowStart[r];
    // The store now ends at the last record, with no gap: closing again changes nothing.
    edgeCapacity -= gapSize;
    gapSize = 0;
    gapRow = rows;
    ++m_regionsVersion;
    return edgeCapacity;
}

void VpolyTerrain::addLine(fixed x0, fixed y0, fixed x1, fixed y1, int32_t fillA, int32_t fillB) {
    int32_t r0 = y0 >> 15;
    int32_t r1 = y1 >> 15;
    if (r0 == r1) return;
    bool down = r1 > r0;
    fixed upperX = down ? x0 : x1;
    fixed lowerX = down ? x1 : x0;
    int32_t top = down ? r0 : r1;
    int32_t bottom = down ? r1 : r0;
    int32_t current = static_cast<int32_t>(static_cast<uint32_t>(upperX >> 11) << 15);
    int32_t slope = static_cast<int32_t>(static_cast<uint32_t>((lowerX >> 11) - (upperX >> 11)) << 15);
    if (bottom - top > 1) slope /= bottom - top;
    int32_t region = down ? fillA : fillB;
    int32_t other = down ? fillB : fillA;
    // Rows outside the map take no crossing: start at the first row inside (the wrapping
    // product advances `current` exactly as that many single steps would).
    int32_t first = top < 0 ? 0 : top;
    int32_t last = bottom > m_height ? m_height : bottom;
    current = static_cast<int32_t>(static_cast<uint32_t>(current) +
                                   static_cast<uint32_t>(first - top) * static_cast<uint32_t>(slope));
    for (int32_t r = first; r < last; ++r) {
        addEdge(current >> 15, r, (current + slope) >> 15, other, region, r == top);
        current += slope;
    }
}

int32_t VpolyTerrain::regionAt(fixed x, fixed y) {
    RegionCache cache{cacheRegion, cacheLo, cacheHi, cacheRow};
    const int32_t region = regionAt(x, y, cache, rowCursor.data);
    cacheRegion = cache.region;
    cacheLo = cache.lo;
    cacheHi = cache.hi;
    cacheRow = cache.row;
    return region;
}

int32_t VpolyTerrain::regionAt(fixed x, fixed y, RegionCache& cache, int32_t* cursors) const {
    x &= mapWidth - 1;
    y &= mapHeight - 1;
    int32_t row = y >> 15;
    int32_t e = x >> 11;
    cache.row = row;
    cache.lo = 0;
    if (!rowStart.data || !cursors || row < 0 || row + 1 >= rowStart.length) {
        cache.hi = 0x7FFFFFFF;
        cache.region = 0;
        return 0;
    }
    const int32_t begin = rowStart[row];
    const int32_t d = rowStart[row + 1];
    int32_t i = cursors[row];
    if (i < begin) i = begin; // only before the map is closed
    if (i >= d) {
        cache.hi = 0x7FFFFFFF;
        cache.region = 0;
        return 0;
    }

    // Walk back from the cursor to a crossing left of the point (or the row's first).
    int32_t region = 0;
    int32_t next = i;
    for (;;) {
        int32_t record = edges[i];
        int32_t rx = recordX(record);
        int32_t rdx = recordDx(record);
        if (rx <= e && rx + rdx < e) {
            cache.lo = rdx >= 0 ? rx + rdx : rx;
            ++i;
            if (i == d) {
                cache.hi = 0x7FFFFFFF;
                cache.region = 0;
                return 0;
            }
            region = recordRegion(record);
            next = i;
            break;
        }
        if (i <= begin) {
            region = 0;
            next = i;
            break;
        }
        --i;
        cursors[row] = i;
    }

    // Walk forward over every crossing left of the point.
    int32_t lastExamined = next;
    for (; next < d; ++next) {
        int32_t record = edges[next];
        int32_t rx = recordX(record);
        int32_t rdx = recordDx(record);
        int32_t otherEnd = rx + rdx;
        lastExamined = next;
        if (rx > e && otherEnd >= e) break;
        if (!(rx <= e && otherEnd <= e)) {
            // Straddles the point: compare the boundary's x at the point's depth in the row.
            int32_t atPoint = rx * 2048 + (((y & 0x7FFF) * rdx) >> 4);
            if (atPoint > x) break;
        }
        cursors[row] = next;
        cache.lo = otherEnd > rx ? otherEnd : rx;
        region = recordRegion(record);
    }
    int32_t record = edges[lastExamined];
    int32_t rx = recordX(record);
    int32_t otherEnd = rx + recordDx(record);
    cache.hi = otherEnd < rx ? otherEnd : rx;
    cache.region = region;
    return region;
}

int32_t VpolyTerrain::pictureAt(fixed x, fixed y) {
    int32_t region = regionFast(x, y);
    return region < regionPictures.length ? regionPictures[region] : 0;
}

void VpolyTerrain::smoothLines(ByteArray dst, ByteArray src, int32_t n, int32_t m) {
    if (n < 2 || m < 1 || !dst.data || !src.data || dst.length < n * m || src.length < n * m) return;
    for (int32_t j = 0; j < m; ++j) {
        const uint8_t* s = src.data + j * n;
        dst[j] = static_cast<uint8_t>((3 * s[0] + s[1]) >> 2);
        for (int32_t k = 1; k < n - 1; ++k)
            dst[k * m + j] = static_cast<uint8_t>((s[k - 1] + 2 * s[k] + s[k + 1]) >> 2);
        dst[(n - 1) * m + j] = static_cast<uint8_t>((3 * s[n - 1] + s[n - 2]) >> 2);
    }
    if (dst.data == heights.data) heightsChanged();
}

void VpolyTerrain::smooth(ByteArray grid, ByteArray scratch) {
    smoothLines(scratch, grid, kGridSide, kGridSide);
    smoothLines(grid, scratch, kGridSide, kGridSide);
}

void VpolyTerrain::buildHeights() {
    if (!heights.data) heights = ByteArray::createRequired(kGridCells);
    const int32_t background = values.data && values.length > 0 ? values[0] : 0;
    for (int32_t j = 0; j < kGridSide; ++j) {
        uint8_t* line = heights.data + j * kGridSide;
        int32_t p = 0;
        int32_t c = background & 0xFF;
        int32_t firstRow = 2 * j;
        int32_t lastRow = 2 * j + 2;
        if (rowStart.data && lastRow < rowStart.length) {
            for (int32_t k = rowStart[firstRow]; k < rowStart[lastRow]; ++k) {
                int32_t record = edges[k];
                int32_t q = (record >> 5) & 0xFF;
                if (p < q) {
                    std::memset(line + p, c, static_cast<size_t>(q - p));
                    p = q;
                }
                int32_t region = recordRegion(record);
                c = heightByteOf(region < values.length ? values[region] : 0);
            }
        }
        if (p < kGridSide) std::memset(line + p, c, static_cast<size_t>(kGridSide - p));
    }
    ByteArray scratch = ByteArray::createRequired(kGridCells);
    smooth(heights, scratch);
    smooth(heights, scratch);
    heightsChanged();
}

int32_t VpolyTerrain::crater(fixed x, fixed level, fixed z, fixed radius) {
    if (!heights.data) return 0;
    fixed r2 = fmul(radius, radius);
    bool changed = false;
    // Cells outside the grid are skipped: the ranges start and end inside it.
    int32_t rowBegin = std::max((z - radius) >> 16, 0);
    int32_t rowEnd = std::min((z + radius + 0xFFFF) >> 16, kGridSide);
    int32_t colBegin = std::max((x - radius) >> 16, 0);
    int32_t colEnd = std::min((x + radius + 0xFFFF) >> 16, kGridSide);
    for (int32_t cz = rowBegin; cz < rowEnd; ++cz) {
        for (int32_t cx = colBegin; cx < colEnd; ++cx) {
            fixed ox = cx * 0x10000 - x;
            fixed oz = cz * 0x10000 - z;
            fixed dist2 = fmul(ox, ox) + fmul(oz, oz);
            if (r2 < dist2) continue;
            fixed depth = fsqrt(r2 - dist2);
            fixed bottom = level - depth;
            int32_t cell = bottom < 0 ? 0 : bottom >> 12;
            uint8_t& h = heights[cz * kGridSide + cx];
            if (cell < h) {
                h = static_cast<uint8_t>(cell);
                changed = true;
            }
        }
    }
    if (changed) {
        // A table that was current is brought up to date around the crater alone.
        const bool current = m_cellTable.data && m_cellTableVersion == m_heightsVersion &&
                             m_cellTableGrid.data == heights.data;
        heightsChanged();
        if (current) {
            updateCellTable(colBegin, rowBegin, colEnd, rowEnd);
            m_cellTableVersion = m_heightsVersion;
        }
    }
    return changed ? 1 : 0;
}

const int32_t* VpolyTerrain::cellTable() {
    if (!heights.data || heights.length < kGridCells) return nullptr;
    if (m_cellTableVersion != m_heightsVersion || m_cellTableGrid.data != heights.data || !m_cellTable.data)
        buildCellTable();
    return m_cellTable.data;
}

void VpolyTerrain::buildCellTable() {
    if (!m_cellTable.data) m_cellTable = IntArray::create(4 * kGridCells);
    if (!m_cellTable.data) return;
    updateCellTable(0, 0, kGridSide, kGridSide);
    m_cellTableGrid = heights;
    m_cellTableVersion = m_heightsVersion;
}

void VpolyTerrain::updateCellTable(int32_t colBegin, int32_t rowBegin, int32_t colEnd, int32_t rowEnd) {
    const uint8_t* h = heights.data;
    int32_t* table = m_cellTable.data;
    // Cell k reads the heights of cells k, k + 1, k + 256 and k + 257 (wrapped as one
    // run, as heightAt does): the cells one column and row before the changed ones
    // read them too, and left of column 0 that is the end of the row before.
    const bool wholeRows = colBegin <= 0 || colEnd - colBegin >= kGridSide;
    const int32_t rowCount = std::min(rowEnd - rowBegin + 2, kGridSide);
    const int32_t firstCol = wholeRows ? 0 : colBegin - 1, lastCol = wholeRows ? kGridSide : colEnd;
    for (int32_t i = rowCount - 1; i >= 0; --i) {
        const int32_t row = (rowEnd - rowCount + i) & 0xFF;
        for (int32_t col = firstCol; col < lastCol; ++col) {
            const int32_t k = (row << 8) | (col & 0xFF);
            const int32_t e = h[k], d = h[(k + 1) & 0xFFFF], g = h[(k + 256) & 0xFFFF],
                          f = h[(k + 257) & 0xFFFF];
            const int32_t top = std::max({e, d, g, f});
            const bool flat = e == d && e == g && e == f;
            int32_t* cell = table + 4 * k;
            cell[0] = (top << 15) | (flat ? kCellFlat : 0);
            cell[1] = e << 12;
            cell[2] = (g - e) << 12;
            const int16_t terms[2] = {static_cast<int16_t>(d - e), static_cast<int16_t>(f - g - d + e)};
            std::memcpy(cell + 3, terms, sizeof terms);
        }
    }
    // kCellLevel reads the cells east, south and south-east, as the shade's second
    // sample (half a unit further east and south) finds them: wrapped within the row.
    // So the flags one more column and row before change too.
    const int32_t levelRows = std::min(rowCount + 1, kGridSide);
    const int32_t levelFirstCol = wholeRows ? 0 : firstCol - 1;
    for (int32_t i = levelRows - 1; i >= 0; --i) {
        const int32_t row = (rowEnd - levelRows + i) & 0xFF;
        for (int32_t col = levelFirstCol; col < lastCol; ++col) {
            const int32_t k = (row << 8) | (col & 0xFF);
            const int32_t east = (row << 8) | ((col + 1) & 0xFF);
            const int32_t south = (((row + 1) & 0xFF) << 8) | (col & 0xFF);
            const int32_t southEast = (south & 0xFF00) | ((col + 1) & 0xFF);
            const int32_t v = table[4 * k] & ~kCellLevel;
            // A neighbour's kCellLevel does not count; a sloped cell never matches.
            const bool level = (v & kCellFlat) && (table[4 * east] & ~kCellLevel) == v &&
                               (table[4 * south] & ~kCellLevel) == v &&
                               (table[4 * southEast] & ~kCellLevel) == v;
            table[4 * k] = level ? v | kCellLevel : v;
        }
    }
}

const uint8_t* VpolyTerrain::regionSquares() {
    if (m_regionSquaresVersion != m_regionsVersion || !m_regionSquares.data) buildRegionSquares();
    return m_regionSquares.data;
}

uint64_t VpolyTerrain::regionsInUse() {
    if (m_regionsInUseVersion != m_regionsVersion) {
        m_regionsInUseVersion = m_regionsVersion;
        m_regionsInUse = 1;
        for (int32_t i = 0; i < edges.length; ++i) m_regionsInUse |= uint64_t{1} << recordRegion(edges[i]);
    }
    return m_regionsInUse;
}

void VpolyTerrain::buildRegionSquares() {
    constexpr int32_t side = 512;
    constexpr int32_t perRow = kRegionSquaresPerRow;
    constexpr int32_t width = 8192 / perRow; // of a square, in 1/16 units
    if (!m_regionSquares.data) m_regionSquares = ByteArray::create(side * perRow);
    // The squares only speed up the march: without memory for them (or for the
    // work table below) there are none, and the terrain takes the plain path.
    if (m_regionSquares.unallocated()) {
        m_regionSquares.reset();
        return;
    }
    uint8_t* squares = m_regionSquares.data;
    m_regionSquaresVersion = m_regionsVersion;
    std::memset(squares, 0xFF, side * perRow);
    m_walkDependentRows = false;
    // Only a closed 512 x 512 map: while building, rows still hold the free gap.
    if (m_width != side || m_height != side || !rowStart.data || rowStart.length != side + 1 ||
        gapSize != 0 || !edges.data)
        return;
    // Rows where regionAt's answer depends on where the row's walk stands (and every
    // lookup on the row moves the walk) get no uniform squares: all their samples ask
    // regionAt as the plain march does. That is a row whose last crossing names a
    // region showing another picture than the background's (right of it the walk
    // answers 0 or that region), and a row whose crossings are out of order somewhere
    // across it (crossing edges of a malformed drawing: a walk from the left and one
    // from the right stop at different crossings).
    auto pictureOf = [this](int32_t r) { return r < regionPictures.length ? regionPictures[r] : -1; };
    auto dependsOnWalk = [&](int32_t begin, int32_t end) {
        if (end == begin) return false;
        const int32_t last = recordRegion(edges[end - 1]);
        if (last != 0 && pictureOf(last) != pictureOf(0)) return true;
        for (int32_t j = begin; j + 1 < end; ++j) {
            const int32_t a = edges[j], b = edges[j + 1];
            if (recordX(a) > recordX(b) || recordX(a) + recordDx(a) > recordX(b) + recordDx(b)) return true;
        }
        return false;
    };
    IntArray lowestEnd = IntArray::create(edges.length + 1); // per record: min of its ends and all after it
    if (lowestEnd.unallocated()) {
        m_regionSquares.reset();
        return;
    }
    for (int32_t row = 0; row < side; ++row) {
        uint8_t* line = squares + row * perRow;
        const int32_t begin = rowStart[row], end = rowStart[row + 1];
        if (begin < 0 || begin > end || end > edges.length) continue;
        if (dependsOnWalk(begin, end)) {
            m_walkDependentRows = true;
            continue;
        }
        int32_t lowest = 0x7FFFFFFF;
        for (int32_t j = end; j-- > begin;) {
            int32_t rx = recordX(edges[j]), otherEnd = rx + recordDx(edges[j]);
            lowest = std::min({lowest, rx, otherEnd});
            lowestEnd[j] = lowest;
        }
        // A square [lo, hi] (1/16 units) is uniform when every crossing lies wholly at
        // or left of lo (regionAt passes it) or starts right of hi and ends at or right
        // of it (the walk stops there). Records are sorted by x, so those left
        // of a uniform square come first, and its region is that of the last of them.
        int32_t k = begin; // first record not wholly left of the current square
        int32_t region = 0;
        for (int32_t x = 0; x < perRow; ++x) {
            const int32_t lo = x * width, hi = lo + width - 1;
            while (k < end) {
                int32_t rx = recordX(edges[k]), otherEnd = rx + recordDx(edges[k]);
                if (std::max(rx, otherEnd) > lo) break;
                region = recordRegion(edges[k]);
                ++k;
            }
            bool uniform = k == end || (recordX(edges[k]) > hi && lowestEnd[k] >= hi);
            if (!uniform) continue;
            // The squares after it are uniform too, in the same region, up to the one
            // holding the next crossing's start or its lowest end.
            int32_t last = perRow - 1;
            if (k < end)
                last = std::min(last, (std::min(recordX(edges[k]) - 1, lowestEnd[k]) + 1) / width - 1);
            std::memset(line + x, region, static_cast<size_t>(last - x + 1));
            x = last;
        }
    }
}

uint32_t VpolyTerrain::shadeColour(uint32_t colour, fixed k) {
    return shadeColourValue(colour, k);
}

fixed heightAt(const VpolyTerrain* map, fixed x, fixed z) {
    const ByteArray& h = map->heights;
    if (!h.data || h.length < kGridCells) return 0;
    return gridHeightAt(h.data, x, z);
}

fixed cellHeightAt(const VpolyTerrain* map, fixed x, fixed z) {
    ByteArray grid = map->heights; // counted while read
    if (!grid.data || grid.length < kGridCells) return 0;
    int32_t cx = (x >> 16) & 0xFF;
    int32_t cz = (z >> 16) & 0xFF;
    return grid[cz * kGridSide + cx] << 12;
}

void VpolyTerrain::draw(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1) {
    if (!target.data || m_effectiveScale == 0) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > stride) x1 = stride;
    if (y1 > target.length / (stride > 0 ? stride : 1)) y1 = target.length / (stride > 0 ? stride : 1);
    const fixed step = finv(m_effectiveScale);
    invalidateRegionCache();
    int32_t region = -1;
    Ref<Vpicture> picture;
    const int32_t* pixels = nullptr;
    for (int32_t y = y0; y < y1; ++y) {
        auto wz = static_cast<int32_t>(mulWrap(step, y - m_top));
        auto wx = static_cast<int32_t>(mulWrap(step, x0 - m_left));
        for (int32_t x = x0; x < x1; ++x, wx = static_cast<int32_t>(static_cast<uint32_t>(wx) + step)) {
            int32_t r = regionFast(wx, wz);
            if (r != region) {
                region = r;
                picture =
                    library && r < regionPictures.length ? library->getPicture(regionPictures[r]) : nullptr;
                pixels = picture && picture->pixels.data && picture->pixels.length >= 64 * 64
                             ? picture->pixels.data
                             : nullptr;
            }
            uint32_t colour = 0xFF000000u;
            if (pixels) {
                int32_t u = (wx >> 14) & 63;
                int32_t v = (wz >> 14) & 63;
                colour = static_cast<uint32_t>(pixels[v * 64 + u]);
                if (step < 0x4000) {
                    int32_t fx = wx & 0x3FFF;
                    int32_t fz = wz & 0x3FFF;
                    int32_t u1 = (u + 1) & 63;
                    int32_t v1 = (v + 1) & 63;
                    uint32_t t = lerpColour(colour, static_cast<uint32_t>(pixels[v * 64 + u1]), fx);
                    uint32_t s = lerpColour(static_cast<uint32_t>(pixels[v1 * 64 + u]),
                                            static_cast<uint32_t>(pixels[v1 * 64 + u1]), fx);
                    colour = lerpColour(t, s, fz);
                }
            }
            fixed h1 = heightAt(this, wx, wz);
            fixed h2 = heightAt(this, wx + 0x8000, wz + 0x8000);
            fixed dh = h1 - h2;
            if (dh != 0 && dh != 1) colour = shadeColour(colour, dh >> 1);
            target.data[y * stride + x] = static_cast<int32_t>(colour);
        }
    }
}
