#include "render3d/Vterrain.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "math/SineTable.h"
#include "media/Vpicture.h"
#include "scene/RenderWorkers.h"

Vterrain::Vterrain(int32_t width, int32_t height) {
    Viewport::setSize(width, height);
}

void Vterrain::setHorizon(int32_t row) {
    horizon = row;
}

void Vterrain::setHeading(angle a) {
    if ((a & 0x7FFF) == m_yaw) return;
    m_yaw = a & 0x7FFF;
    cosHeading = fcos(m_yaw);
    sinHeading = fsin(m_yaw);
}

fixed Vterrain::groundHeight(fixed x, fixed z) {
    return map ? heightAt(map.get(), x, z) : 0;
}

int32_t Vterrain::crater(fixed x, fixed level, fixed z, fixed radius) {
    if (!map) return 0;
    int32_t changed = map->crater(x, level, z, radius);
    if (changed) m_render = true;
    return changed;
}

void Vterrain::setSky(uint32_t topColour, uint32_t horizonColour) {
    sky = IntArray::createRequired(m_height);
    columnTop = ShortArray::createRequired(m_width);
    if (!sky.data) return;
    int32_t n = horizon + fmul(focalLength, m_y) / 192;
    if (n > m_height) n = m_height;
    const uint32_t below = horizonColour | 0xFF000000u;
    if (n <= 0) n = 0; // a camera far below the ground line: every row in the horizon colour
    int32_t step = n > 0 ? 0x8000 / n : 0;
    for (int32_t r = 0; r < n; ++r)
        sky[r] = static_cast<int32_t>(lerpColour(topColour, horizonColour, r * step) | 0xFF000000u);
    for (int32_t r = n; r < m_height; ++r) sky[r] = static_cast<int32_t>(below);
}

bool Vterrain::clipRender(const IntArray& target, int32_t stride, int32_t& x0, int32_t& y0, int32_t& x1,
                          int32_t& y1) const {
    if (!map || !target.data || focalLength <= 0 || stride <= 0) return false;
    const int32_t targetRows = target.length / stride;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > stride) x1 = stride;
    if (y1 > targetRows) y1 = targetRows;
    if (x1 > columnTop.length) x1 = columnTop.length;
    if (y1 > sky.length) y1 = sky.length;
    return x0 < x1 && y0 < y1;
}

void Vterrain::renderColumnsReference(const IntArray& target, int32_t stride, int32_t height, int32_t x0,
                                      int32_t y0, int32_t x1, int32_t y1) {
    if (!clipRender(target, stride, x0, y0, x1, y1)) return;

    VpolyTerrain* ground = map.get();
    if (!ground->heights.data || ground->heights.length < 65536) return;
    const uint8_t* grid = ground->heights.data;
    int32_t* pixels = target.data;
    const int32_t invF = 0x8000 / focalLength;
    const int32_t bottomSlope = -((y1 - horizon) * invF);
    const int32_t topLimit = stride * y0;
    ground->cacheRow = static_cast<int32_t>(0x80000001u);
    const bool lowCamera = gridHeightAt(grid, m_x, m_z) + 10922 > m_y;
    const bool ownStore = m_store.data != nullptr;

    int32_t region = -1;
    Ref<Vpicture> picture;
    const int32_t* texels = nullptr;

    for (int32_t c = x0; c < x1; ++c) {
        int32_t top = columnTop[c];
        if (top < y0) top = y0;
        int32_t m = stride * y1 + c;
        int32_t rowsLeft = y1;
        if (top - 3 < y1) {
            int32_t lateral = ((c - (stride >> 1)) * invF) >> 3;
            int32_t stepX = ((lateral * cosHeading) >> 15) - ((-sinHeading) >> 3);
            int32_t stepZ = ((lateral * sinHeading) >> 15) + ((-cosHeading) >> 3);
            int32_t g = 1;
            bool free = true;
            int32_t slope = bottomSlope;
            int32_t rowInc = invF;
            int32_t t = lowCamera ? 128 : 32;
            int32_t px = m_x + t * stepX;
            int32_t pz = m_z + t * stepZ;
            int32_t rayH = 8 * m_y + t * bottomSlope;
            int32_t rowStep = t * invF;
            bool full = false;
            while (t < 0x600 && !full) {
                px += stepX;
                pz += stepZ;
                rayH += slope;
                int32_t h = gridHeightAt(grid, px, pz);
                int32_t diff = 8 * h - rayH;
                if (diff <= 0) {
                    if (free && g < 16) {
                        g <<= 1;
                        stepX <<= 1;
                        stepZ <<= 1;
                        slope <<= 1;
                        rowStep += rowInc;
                        rowInc <<= 1;
                        t += g;
                    } else {
                        free = true;
                        rowStep += rowInc;
                        t += g;
                    }
                } else if (g > 1 && diff > rowStep) {
                    px -= stepX;
                    pz -= stepZ;
                    rayH -= slope;
                    t -= g;
                    g >>= 1;
                    stepX >>= 1;
                    stepZ >>= 1;
                    slope >>= 1;
                    rowInc >>= 1;
                    t += g;
                    free = false;
                } else {
                    free = false;
                    int32_t r = ground->regionFast(px, pz);
                    if (r != region) {
                        region = r;
                        picture = library && r < ground->regionPictures.length
                                      ? library->getPicture(ground->regionPictures[r])
                                      : nullptr;
                        texels = picture && picture->pixels.data && picture->pixels.length >= 64 * 64
                                     ? picture->pixels.data
                                     : nullptr;
                    }
                    uint32_t texel =
                        texels ? static_cast<uint32_t>(texels[((pz >> 13) & 63) * 64 + ((px >> 13) & 63)])
                               : 0xFF000000u;
                    int32_t h2 = gridHeightAt(grid, px + 0x8000, pz + 0x8000);
                    uint32_t colour = shadeColourValue(texel, (h - h2) >> 1);
                    int32_t pixel = static_cast<int32_t>((colour & 0xFFFFFFu) |
                                                         (static_cast<uint32_t>((t & ~7) + 16) << 21));
                    while (8 * h > rayH) {
                        m -= stride;
                        if (m < topLimit) {
                            full = true;
                            break;
                        }
                        rayH += rowStep;
                        slope += rowInc;
                        pixels[m] = pixel;
                        rowsLeft -= 1;
                    }
                    rowStep += rowInc;
                    t += g;
                }
            }
            if (y0 == 0) columnTop[c] = static_cast<int16_t>(rowsLeft);
        }
        int32_t start = ownStore ? top : y0;
        for (int32_t r = rowsLeft - 1; r >= start; --r) {
            m -= stride;
            pixels[m] = sky[r];
        }
    }
}

namespace {
// What ground without a picture shows: black texels, as the plain path draws it.
const int32_t* blackTexels() {
    static const std::vector<int32_t> black(64 * 64, static_cast<int32_t>(0xFF000000u));
    return black.data();
}

// Where a ray sample lies on the grid: the cell index heightAt forms.
// Unsigned, so that indexing needs no sign extension.
inline uint32_t cellIndex(fixed x, fixed z) {
    return ((static_cast<uint32_t>(z) >> 8) & 0xFF00) | ((static_cast<uint32_t>(x) >> 16) & 0xFF);
}

// heightAt from a cell's blend terms (cellTable words 1-3). Exact in a flat cell
// too (its terms are 0), so the march needs no branch on flatness.
inline fixed blendHeight(const int32_t* cell, fixed x, fixed z) {
    int16_t terms[2];
    std::memcpy(terms, cell + 3, sizeof terms);
    const int32_t fx = (x >> 4) & 4095;
    const int32_t fz = (z >> 4) & 4095;
    return cell[1] + terms[0] * fx +
           static_cast<int32_t>((static_cast<int64_t>(fz) * (cell[2] + terms[1] * fx)) >> 12);
}

// The entry cellIndex names, addressed in bytes: an entry is 16 bytes, so the
// offset is the index's two bytes moved into place with no scaling left to do.
inline const int32_t* cellAt(const int32_t* cells, fixed x, fixed z) {
    const uint32_t offset =
        ((static_cast<uint32_t>(z) >> 4) & 0xFF000) | ((static_cast<uint32_t>(x) >> 12) & 0xFF0);
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(cells) + offset);
}

// heightAt through the cell table.
inline fixed tableHeight(const int32_t* cells, fixed x, fixed z) {
    return blendHeight(cellAt(cells, x, z), x, z);
}

// shadeColourValue(colour, k) in the low 24 bits, top byte 0. Each channel c becomes
// (c x m) >> 15 with m = k + 0x8000 limited to 0x4000 .. 0xA000, and then to 255:
// the lower limit is the halving below k = -0x4000, the upper one the cap at 0.25.
// SSE2 does the three channels in one 16-bit multiply: (2c x m) >> 16 is the same.
inline uint32_t shadeTexel(uint32_t colour, fixed k) {
    int32_t m = k + 0x8000;
    m = m < 0x4000 ? 0x4000 : m > 0xA000 ? 0xA000 : m;
#if defined(__SSE2__)
    __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(colour)), _mm_setzero_si128());
    c = _mm_add_epi16(c, c);
    // m in the three colour lanes, 0 in the top one.
    const __m128i factor = _mm_shufflelo_epi16(_mm_cvtsi32_si128(m), _MM_SHUFFLE(1, 0, 0, 0));
    c = _mm_mulhi_epu16(c, factor);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
#else
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t channel = (((colour >> shift) & 0xFF) * static_cast<uint32_t>(m)) >> 15;
        out |= (channel > 255 ? 255 : channel) << shift;
    }
    return out;
#endif
}

// What every column of one render shares; set by renderColumns before any column
// is marched and only read afterwards (by every participant, when workers help).
struct MarchFrame {
    const VpolyTerrain* ground = nullptr;
    const int32_t* cells = nullptr;
    const uint8_t* squares = nullptr;
    // The ground picture's 64 x 64 texels for each region a lookup may answer.
    const int32_t* regionTexels[64] = {};
    int32_t* pixels = nullptr;
    const int32_t* sky = nullptr;
    int16_t* tops = nullptr;
    int32_t stride = 0;
    int32_t y0 = 0, y1 = 0; // the rectangle's rows
    int32_t invF = 0, bottomSlope = 0;
    int32_t startT = 0; // where the march starts: 128 for a low camera, else 32
    fixed cameraX = 0, cameraY = 0, cameraZ = 0, cosHeading = 0, sinHeading = 0;
    bool ownStore = false;
    bool walkRows = false;
};

// One column's ray march between region lookups that need regionAt. run() holds
// the march in locals and makes no calls, so that the compiler keeps it in
// registers; the caller does the regionAt calls in between.
//
// The march state is the step level (the step is 1 << level eighths of a unit)
// and whether the ray is free (its last sample above the ground), kept as one
// index: 2 x level + free. The per-step increments at each index are tables:
// doubling and halving them is exact (halving only undoes a doubling). The ray's
// slope changes with the rows drawn and is kept as it is.
//
// A march looks regions up through its own cache and row cursors (the map's
// own on one thread, private copies on a worker), so marches on several threads
// share nothing they write but the pixels of their own columns.
struct ColumnMarch {
    const MarchFrame* frame = nullptr;
    int32_t rowLimit = 0; // stride x (y0 + 1): a pixel below it is in the rectangle's top row
    VpolyTerrain::RegionCache cache;
    int32_t* cursors = nullptr;
    // The texels of the pending sample's region.
    const int32_t* texels = nullptr;
    // Per state: x and z steps (per column), the row increment, the step length
    // (<< 21), and for a step above the ground the state after it and the slope's factor.
    int32_t stepX[10] = {}, stepZ[10] = {}, rowInc[10] = {}, afterAbove[10] = {}, slopeFactor[10] = {};
    uint32_t length[10] = {};
    // The ray; its distance t (in eighths of a unit, below 0x600 + 16) is kept as
    // t << 21, the depth byte's place in a pixel.
    int32_t px = 0, pz = 0, rayH = 0, slope = 0, rowStep = 0, state = 1;
    uint32_t depth = 0;
    int32_t m = 0; // the pixel of the last row drawn (row y1 at first)
    // A sample under the ground that run() left to the caller: its cell's word 0
    // and its height.
    bool pending = false;
    int32_t pendingTop = 0, pendingHeight = 0;
    // The map row of the last sample drawn in this render (none at first).
    int32_t sampleRow = -1;

    // Fills the tables that hold for the whole frame.
    void begin(const MarchFrame* f) {
        frame = f;
        rowLimit = f->stride * (f->y0 + 1);
        for (int32_t s = 0; s < 10; ++s) {
            const int32_t level = s >> 1, free = s & 1;
            rowInc[s] = static_cast<int32_t>(static_cast<uint32_t>(f->invF) << level);
            length[s] = 1u << (level + 21);
            const bool twice = free && level < 4;
            afterAbove[s] = 2 * (level + twice) + 1;
            slopeFactor[s] = twice ? 2 : 1;
        }
    }
    // Starts a column: the ray from t at the given steps, height, slope and row step.
    void startColumn(int32_t x, int32_t z, int32_t stepXAtOne, int32_t stepZAtOne, int32_t t0, int32_t h,
                     int32_t slope0, int32_t rowStep0, int32_t m0) {
        for (int32_t s = 0; s < 10; ++s) {
            stepX[s] = static_cast<int32_t>(static_cast<uint32_t>(stepXAtOne) << (s >> 1));
            stepZ[s] = static_cast<int32_t>(static_cast<uint32_t>(stepZAtOne) << (s >> 1));
        }
        px = x, pz = z, rayH = h, slope = slope0, rowStep = rowStep0, state = 1, m = m0;
        depth = static_cast<uint32_t>(t0) << 21;
        pending = false;
    }

    // Marches on (first drawing the pending sample with `texels`) until a sample
    // to draw lies where only regionAt can tell the region: true, with that sample
    // pending; or until the column ends: false, m the topmost drawn row's pixel.
    // kWalkRows: the map has rows whose answers depend on their walk (see
    // VpolyTerrain::hasWalkDependentRows); then the march follows the row of the
    // last sample drawn, which a well-formed map does not need.
    template <bool kWalkRows> [[gnu::noinline]] bool run();

    // Marches column c and returns the first row its ground covers (y1 when none).
    int32_t marchColumn(int32_t c);
    // Marches columns [c0, c1) (at most 16) and paints their sky.
    void marchColumns(int32_t c0, int32_t c1);
};

template <bool kWalkRows> bool ColumnMarch::run() {
    const MarchFrame& f = *frame;
    const int32_t* const cells = f.cells;
    const uint8_t* const squares = f.squares;
    const int32_t* const* const regionTexels = f.regionTexels;
    int32_t* const pixels = f.pixels;
    const int32_t stride = f.stride;
    int32_t px = this->px, pz = this->pz, rayH = this->rayH, slope = this->slope, rowStep = this->rowStep;
    uint32_t depth = this->depth;
    size_t s = this->state; // an index into the state tables
    int32_t m = this->m;
    int32_t cellTop = pendingTop, h = pendingHeight;
    int32_t sampleRow = this->sampleRow;
    const int32_t* texels = this->texels;

    // The rest of a draw step once the texels are known: texel, slope shade, and
    // the rows up to the ground's height; false when the column is full.
    const auto drawRows = [&]() __attribute__((always_inline)) {
        uint32_t colour = static_cast<uint32_t>(
            texels[((static_cast<uint32_t>(pz) >> 7) & 0xFC0) | ((static_cast<uint32_t>(px) >> 13) & 63)]);
        if (cellTop & VpolyTerrain::kCellLevel)
            colour &= 0xFFFFFFu; // level ground: shading by 0 keeps the colour
        else
            colour = shadeTexel(colour, (h - tableHeight(cells, px + 0x8000, pz + 0x8000)) >> 1);
        // The distance in whole units + 2, from t & ~7.
        const int32_t pixel = static_cast<int32_t>(colour | ((depth & 0xFF000000u) + 0x02000000u));
        const int32_t ground8 = 8 * h;
        const int32_t inc = rowInc[s];
        do {
            if (m < rowLimit) return false; // the next row would be above the rectangle
            m -= stride;
            rayH += rowStep;
            slope += inc;
            pixels[m] = pixel;
        } while (ground8 > rayH);
        rowStep += inc;
        depth += length[s];
        return true;
    };

    if (pending && !drawRows()) goto columnEnd;
    while (depth < 0x600u << 21) {
        px += stepX[s];
        pz += stepZ[s];
        rayH += slope;
        const int32_t* cell = cells + 4 * cellIndex(px, pz);
        cellTop = cell[0];
        int32_t diff;
        // At or above the cell's highest corner the ray is above the ground.
        if (rayH >= cellTop) goto aboveGround;
        // A flat cell is its corners' height anywhere (word 0 holds it << 15).
        if (cellTop & VpolyTerrain::kCellFlat)
            h = cellTop >> 3;
        else
            h = blendHeight(cell, px, pz);
        diff = 8 * h - rayH;
        if (diff <= 0) {
        aboveGround:
            // Above the ground: double the step when the ray was already free (and
            // the step is short of 16), else only free it.
            rowStep += rowInc[s];
            slope *= slopeFactor[s];
            s = afterAbove[s];
            depth += length[s];
            continue;
        }
        s &= ~1; // not free
        // Close to the ground with a long step: halve it and step again. One branch,
        // as the second test alone is unpredictable.
        if ((s > 0) & (diff > rowStep)) {
            px -= stepX[s];
            pz -= stepZ[s];
            rayH -= slope;
            s -= 2;
            depth -= length[s];
            slope >>= 1;
            continue;
        }
        static_assert(VpolyTerrain::kRegionSquaresPerRow == 2048);
        int32_t r = squares[((static_cast<uint32_t>(pz) >> 4) & 0xFF800) |
                            ((static_cast<uint32_t>(px) >> 13) & 0x7FF)];
        // A crossing in the square: the march's region cache. Where rows depend on their
        // walk, a cache hit and a lookup can answer differently, so the cache is used
        // only where the plain march's cache is on this row too (it holds the row of
        // the last sample drawn); else the caller asks regionAt, as the plain march would.
        if constexpr (kWalkRows) {
            const int32_t row = (pz >> 15) & 0x1FF;
            if (r == 0xFF) r = row == sampleRow ? f.ground->cachedRegion(px, pz, cache) : -1;
            sampleRow = row;
        } else if (r == 0xFF) {
            r = f.ground->cachedRegion(px, pz, cache);
        }
        if (r < 0) {
            this->px = px, this->pz = pz, this->rayH = rayH, this->slope = slope, this->rowStep = rowStep;
            this->depth = depth, this->state = static_cast<int32_t>(s), this->m = m;
            this->sampleRow = sampleRow;
            pending = true;
            pendingTop = cellTop, pendingHeight = h;
            return true;
        }
        texels = regionTexels[r];
        if (!drawRows()) break;
    }
columnEnd:
    this->m = m;
    this->sampleRow = sampleRow;
    pending = false;
    return false;
}

int32_t ColumnMarch::marchColumn(int32_t c) {
    const MarchFrame& f = *frame;
    const int32_t lateral = ((c - (f.stride >> 1)) * f.invF) >> 3;
    const int32_t stepX = ((lateral * f.cosHeading) >> 15) - ((-f.sinHeading) >> 3);
    const int32_t stepZ = ((lateral * f.sinHeading) >> 15) + ((-f.cosHeading) >> 3);
    const int32_t t = f.startT;
    const int32_t m0 = f.stride * f.y1 + c;
    startColumn(f.cameraX + t * stepX, f.cameraZ + t * stepZ, stepX, stepZ, t,
                8 * f.cameraY + t * f.bottomSlope, f.bottomSlope, t * f.invF, m0);
    while (f.walkRows ? run<true>() : run<false>()) {
        const int32_t r = f.ground->regionAt(px, pz, cache, cursors);
        texels = f.regionTexels[r];
    }
    // m is the topmost drawn row's pixel (row y1 when none was drawn).
    return (m - c) / f.stride;
}

void ColumnMarch::marchColumns(int32_t c0, int32_t c1) {
    const MarchFrame& f = *frame;
    constexpr int32_t kMost = 16;
    int32_t starts[kMost], ends[kMost]; // each column's sky rows: [start, end)
    const int32_t n = c1 - c0 < kMost ? c1 - c0 : kMost;
    int32_t latestStart = 0, earliestEnd = f.y1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = c0 + i;
        int32_t top = f.tops[c];
        if (top < f.y0) top = f.y0;
        int32_t rowsLeft = f.y1;
        if (top - 3 < f.y1) {
            rowsLeft = marchColumn(c);
            if (f.y0 == 0) f.tops[c] = static_cast<int16_t>(rowsLeft);
        }
        // Rows above the previous ground line hold sky already in the view's own store.
        starts[i] = f.ownStore ? top : f.y0;
        ends[i] = rowsLeft;
        if (starts[i] > latestStart) latestStart = starts[i];
        if (rowsLeft < earliestEnd) earliestEnd = rowsLeft;
    }
    // The sky: the rows every column needs row by row across the columns, the rest
    // column by column.
    int32_t* const pixels = f.pixels;
    for (int32_t r = latestStart; r < earliestEnd; ++r) {
        const int32_t colour = f.sky[r];
        int32_t* row = pixels + static_cast<ptrdiff_t>(r) * f.stride + c0;
        for (int32_t i = 0; i < n; ++i) row[i] = colour;
    }
    const bool band = latestStart < earliestEnd;
    for (int32_t i = 0; i < n; ++i) {
        int32_t* column = pixels + c0 + i;
        const int32_t above = band ? latestStart : ends[i], below = band ? earliestEnd : ends[i];
        for (int32_t r = starts[i]; r < above; ++r) column[static_cast<ptrdiff_t>(r) * f.stride] = f.sky[r];
        for (int32_t r = below; r < ends[i]; ++r) column[static_cast<ptrdiff_t>(r) * f.stride] = f.sky[r];
    }
}

// The texels of each region's ground picture, looked up once a render (by the
// game thread: a picture look-up may load it, and counts references).
void resolveTexels(MarchFrame& f, VpolyTerrain* ground, Vilib* pictures, Ref<Vpicture> (&held)[64]) {
    const uint64_t inUse = ground->regionsInUse();
    const int32_t* regionPictures = ground->regionPictures.data;
    const int32_t count = ground->regionPictures.length;
    for (int32_t r = 0; r < 64; ++r) {
        f.regionTexels[r] = blackTexels();
        if (!((inUse >> r) & 1) || !pictures || r >= count) continue;
        // Regions that share a picture share its look-up.
        int32_t same = 0;
        while (same < r &&
               !(((inUse >> same) & 1) && same < count && regionPictures[same] == regionPictures[r]))
            ++same;
        if (same < r) {
            f.regionTexels[r] = f.regionTexels[same];
            continue;
        }
        held[r] = pictures->getPicture(regionPictures[r]);
        const Vpicture* p = held[r].get();
        if (p && p->pixels.data && p->pixels.length >= 64 * 64) f.regionTexels[r] = p->pixels.data;
    }
}
} // namespace

void Vterrain::renderColumns(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                             int32_t x1, int32_t y1) {
    if (!clipRender(target, stride, x0, y0, x1, y1)) return;

    VpolyTerrain* ground = map.get();
    if (!ground->heights.data || ground->heights.length < 65536) return;
    const int32_t* cells = ground->cellTable();
    const uint8_t* squares = ground->regionSquares();
    if (!cells || !squares) {
        renderColumnsReference(target, stride, height, x0, y0, x1, y1);
        return;
    }
    MarchFrame f;
    f.ground = ground;
    f.cells = cells;
    f.squares = squares;
    f.pixels = target.data;
    f.sky = sky.data;
    f.tops = columnTop.data;
    f.stride = stride;
    f.y0 = y0, f.y1 = y1;
    f.invF = 0x8000 / focalLength;
    f.bottomSlope = -((y1 - horizon) * f.invF);
    f.startT = gridHeightAt(ground->heights.data, m_x, m_z) + 10922 > m_y ? 128 : 32; // a low camera
    f.cameraX = m_x, f.cameraY = m_y, f.cameraZ = m_z;
    f.cosHeading = cosHeading, f.sinHeading = sinHeading;
    f.ownStore = m_store.data != nullptr;
    f.walkRows = ground->hasWalkDependentRows();
    Ref<Vpicture> held[64];
    resolveTexels(f, ground, library.get(), held);
    ground->cacheRow = static_cast<int32_t>(0x80000001u);

    // Columns go in groups of 16, 64 bytes of a row, so that no two threads write one
    // cache line of a row (rows start on one when the stride is a multiple of 16).
    constexpr int32_t kGroup = 16;
    const int32_t firstGroup = x0 / kGroup;
    const int32_t groups = (x1 - 1) / kGroup - firstGroup + 1;
    const auto marchGroup = [&](ColumnMarch& march, int32_t g) {
        const int32_t c0 = (firstGroup + g) * kGroup;
        march.marchColumns(c0 > x0 ? c0 : x0, c0 + kGroup < x1 ? c0 + kGroup : x1);
    };

    // Several threads when there are workers and the answers do not depend on the
    // order of the lookups; each participant walks the rows with its own cache and
    // a copy of the map's row cursors.
    RenderWorkers* workers = renderWorkers.get();
    const int32_t participants = workers ? workers->threads() : 1;
    const int32_t cursorStride = (ground->rowCursor.length + 15) & ~15;
    if (participants > 1 && groups > 1 && !f.walkRows && ground->rowCursor.data) {
        if (m_cursorCopies.unallocated() || m_cursorCopies.length < participants * cursorStride)
            m_cursorCopies = IntArray::create(participants * cursorStride);
    }
    // Without memory for the cursor copies the march stays on this thread.
    if (participants > 1 && groups > 1 && !f.walkRows && ground->rowCursor.data && m_cursorCopies.data &&
        m_cursorCopies.length >= participants * cursorStride) {
        struct alignas(64) Participant {
            ColumnMarch march;
            bool ready = false;
        };
        Participant marches[RenderWorkers::kMaxThreads];
        int32_t* copies = m_cursorCopies.data;
        const int32_t* cursors = ground->rowCursor.data;
        const int32_t cursorCount = ground->rowCursor.length;
        workers->run(groups, [&](int32_t who, int32_t g) {
            Participant& p = marches[who];
            if (!p.ready) {
                p.ready = true;
                p.march.begin(&f);
                p.march.cursors = copies + who * cursorStride;
                std::copy(cursors, cursors + cursorCount, p.march.cursors);
            }
            marchGroup(p.march, g);
        });
        return;
    }
    // One thread: the map's own region walk, as the plain march takes it.
    ColumnMarch march;
    march.begin(&f);
    march.cursors = ground->rowCursor.data;
    for (int32_t g = 0; g < groups; ++g) marchGroup(march, g);
    ground->cacheRegion = march.cache.region;
    ground->cacheLo = march.cache.lo;
    ground->cacheHi = march.cache.hi;
    ground->cacheRow = march.cache.row;
}
void Vterrain::draw(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1) {
    drawGround(target, stride, height, x0, y0, x1, y1);
    drawPictureChildren(target, stride, height, x0, y0, x1, y1);
}

void Vterrain::drawEach(const IntArray& target, int32_t stride, int32_t height, const PixelRect* rects,
                        int32_t count) {
    bool tiled = count > 1 && m_store.data && rects[0].x0 == m_left && rects[count - 1].x1 == m_right;
    for (int32_t k = 0; k < count && tiled; ++k)
        tiled = rects[k].y0 == m_top && rects[k].y1 == m_bottom && (k == 0 || rects[k].x0 == rects[k - 1].x1);
    if (!tiled) {
        Viewport::drawEach(target, stride, height, rects, count);
        return;
    }
    drawGround(target, stride, height, m_left, m_top, m_right, m_bottom);
    for (int32_t k = 0; k < count; ++k)
        drawPictureChildren(target, stride, height, rects[k].x0, rects[k].y0, rects[k].x1, rects[k].y1);
}

void Vterrain::drawGround(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1) {
    if (!m_store.data) {
        renderColumns(target, stride, height, x0, y0, x1, y1);
        return;
    }
    if (m_render) {
        const int32_t sx0 = x0 - m_left, sy0 = y0 - m_top, sx1 = x1 - m_left, sy1 = y1 - m_top;
        if (sx1 == m_width && sy1 == m_height) m_render = false;
        renderColumns(m_store, m_width, m_height, sx0, sy0, sx1, sy1);
    }
    Viewport::draw(target, stride, height, x0, y0, x1, y1);
}

void Vterrain::drawPictureChildren(const IntArray& target, int32_t stride, int32_t height, int32_t x0,
                                   int32_t y0, int32_t x1, int32_t y1) {
    for (Vsprite* child = m_firstChild.get(); child; child = child->m_next.get()) {
        if (!child->m_pictures || child->m_model) continue; // a model child has no drawing path here
        int32_t ix0 = child->m_left > x0 ? child->m_left : x0;
        int32_t iy0 = child->m_top > y0 ? child->m_top : y0;
        int32_t ix1 = child->m_right < x1 ? child->m_right : x1;
        int32_t iy1 = child->m_bottom < y1 ? child->m_bottom : y1;
        if (ix0 >= ix1 || iy0 >= iy1) continue;
        child->m_pictures->drawPicture(child->m_pictureIndex, target, stride, height, ix0, iy0, ix1, iy1,
                                       child->m_leftFixed, child->m_topFixed, child->m_effectiveScale,
                                       child->m_depth >> 15, child->m_opacity);
    }
}

namespace {
int32_t childStamp(const Vsprite* child) {
    return static_cast<int32_t>(static_cast<uint32_t>(child->m_z) + static_cast<uint32_t>(child->m_y) +
                                static_cast<uint32_t>(child->m_x) +
                                static_cast<uint32_t>(child->m_pictureIndex) +
                                static_cast<uint32_t>(child->m_pitch) + static_cast<uint32_t>(child->m_roll) +
                                static_cast<uint32_t>(child->m_yaw));
}
} // namespace

void Vterrain::layout(fixed x, fixed y, fixed scale) {
    renderChangeDetect(x, y, scale);
}

void Vterrain::renderChangeDetect(fixed x, fixed y, fixed scale) {
    auto s = static_cast<int32_t>(static_cast<uint32_t>(horizon) + static_cast<uint32_t>(m_z) +
                                  static_cast<uint32_t>(m_y) + static_cast<uint32_t>(m_x) +
                                  static_cast<uint32_t>(m_height) + static_cast<uint32_t>(m_width) +
                                  static_cast<uint32_t>(m_yaw));
    if (s == m_stamp) {
        for (Ref<Vsprite> child = m_firstChild; child; child = child->m_next) {
            int32_t k = childStamp(child.get());
            if (k == child->m_stamp) continue;
            child->m_stamp = k;
            child->invalidateAll();
            placeChild(child.get());
            child->invalidateAll();
        }
        return;
    }
    m_stamp = s;
    place(x, y, scale);
    m_render = true;
    invalidate(m_left, m_top, m_right, m_bottom);
    for (Ref<Vsprite> child = m_firstChild; child; child = child->m_next) {
        child->m_stamp = childStamp(child.get());
        placeChild(child.get());
    }
}

void Vterrain::placeChild(Vsprite* child) {
    fixed dx = child->m_x - m_x;
    fixed dz = m_z - child->m_z;
    fixed forward = fmul(sinHeading, dx) + fmul(cosHeading, dz);
    if (static_cast<uint32_t>(forward - 0x40001) > 50069502u) {
        child->m_left = child->m_top = child->m_right = child->m_bottom = 0;
        return;
    }
    int64_t k = (static_cast<int64_t>(focalLength) << 30) / forward;
    fixed side = fmul(cosHeading, dx) - fmul(sinHeading, dz);
    auto px = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>((side * k) >> 15)) +
                                   static_cast<uint32_t>(m_width) * 0x4000u);
    auto py = static_cast<int32_t>(
        static_cast<uint32_t>(horizon) * 0x8000u -
        static_cast<uint32_t>(static_cast<int32_t>((static_cast<int64_t>(child->m_y - m_y) * k) >> 15)));
    auto scale = static_cast<int32_t>((static_cast<int64_t>(child->m_scale) * k) >> 15);
    child->place(px, py, scale);
    child->m_depth = forward;
}
