#include "render3d/Vterrain.h"

#include <vector>

#include "math/SineTable.h"
#include "media/Vpicture.h"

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
    sky = IntArray::create(m_height);
    columnTop = ShortArray::create(m_width);
    if (!sky.data) return;
    int32_t n = horizon + fmul(focalLength, m_y) / 192;
    if (n > m_height) n = m_height;
    const uint32_t below = horizonColour | 0xFF000000u;
    if (n <= 0) n = 0; // a camera far below the ground line: every row in the horizon colour
    int32_t step = n > 0 ? 0x8000 / n : 0;
    for (int32_t r = 0; r < n; ++r) {
        int32_t f = r * step;
        uint32_t colour = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            int32_t t = static_cast<int32_t>((topColour >> shift) & 0xFF);
            int32_t h = static_cast<int32_t>((horizonColour >> shift) & 0xFF);
            colour |= static_cast<uint32_t>((t + (((h - t) * f) >> 15)) & 0xFF) << shift;
        }
        sky[r] = static_cast<int32_t>(colour);
    }
    for (int32_t r = n; r < m_height; ++r) sky[r] = static_cast<int32_t>(below);
}

void Vterrain::renderColumnsReference(const IntArray& target, int32_t stride, int32_t height, int32_t x0,
                                      int32_t y0, int32_t x1, int32_t y1) {
    if (!map || !target.data || focalLength <= 0 || stride <= 0) return;
    // Keep every write inside the target and the per-column tables.
    int32_t targetRows = target.length / stride;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > stride) x1 = stride;
    if (y1 > targetRows) y1 = targetRows;
    if (x1 > columnTop.length) x1 = columnTop.length;
    if (y1 > sky.length) y1 = sky.length;
    if (x0 >= x1 || y0 >= y1) return;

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
// The 64 x 64 texels of region r's ground picture (held in `picture`), or null.
[[gnu::noinline]] const int32_t* groundTexels(Vilib* pictures, const int32_t* regionPictures, int32_t count,
                                              int32_t r, Ref<Vpicture>& picture) {
    picture = pictures && r < count ? pictures->getPicture(regionPictures[r]) : nullptr;
    return picture && picture->pixels.data && picture->pixels.length >= 64 * 64 ? picture->pixels.data
                                                                                : nullptr;
}

// What ground without a picture shows: black texels, as the plain path draws it.
const int32_t* blackTexels() {
    static const std::vector<int32_t> black(64 * 64, static_cast<int32_t>(0xFF000000u));
    return black.data();
}

// Where a ray sample lies on the grid: the cell index heightAt forms.
inline int32_t cellIndex(fixed x, fixed z) {
    return (((z >> 16) << 8) | ((x >> 16) & 0xFF)) & 0xFFFF;
}

// heightAt in cell k, known to slope (so without the test for a flat cell).
inline fixed slopedHeight(const uint8_t* h, int32_t k, fixed x, fixed z) {
    int32_t e = h[k];
    int32_t d = h[(k + 1) & 0xFFFF];
    int32_t g = h[(k + 256) & 0xFFFF];
    int32_t f = h[(k + 257) & 0xFFFF];
    int32_t fx = (x >> 4) & 4095;
    int32_t fz = (z >> 4) & 4095;
    int32_t top = (e << 12) + (d - e) * fx;
    int32_t bottom = (g << 12) + (f - g) * fx;
    return top + ((fz * (bottom - top)) >> 12);
}

// heightAt through the cell table: the stored height of a flat cell, else the blend.
inline fixed tableHeight(const uint8_t* h, const int32_t* info, fixed x, fixed z) {
    int32_t k = cellIndex(x, z);
    int32_t v = info[k];
    return v >= 0 ? v & ~1 : slopedHeight(h, k, x, z);
}

// shadeColourValue for k of at least -0x4000: each channel c becomes
// ((k + 0x8000) x c) >> 15, which is c + ((k x c) >> 15), limited to 255; red and
// blue are scaled together in one 64-bit product.
inline uint32_t shadeLit(uint32_t colour, fixed k) {
    const uint64_t m = static_cast<uint64_t>((k > 8192 ? 8192 : k) + 0x8000);
    const uint64_t redBlue = ((static_cast<uint64_t>((colour >> 16) & 0xFF) << 32) | (colour & 0xFF)) * m;
    uint32_t r = static_cast<uint32_t>(redBlue >> 47);
    uint32_t b = static_cast<uint32_t>(redBlue >> 15) & 0x1FF;
    uint32_t g = static_cast<uint32_t>((((colour >> 8) & 0xFF) * m) >> 15);
    r = r > 255 ? 255 : r;
    g = g > 255 ? 255 : g;
    b = b > 255 ? 255 : b;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
} // namespace

void Vterrain::renderColumns(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                             int32_t x1, int32_t y1) {
    if (!map || !target.data || focalLength <= 0 || stride <= 0) return;
    int32_t targetRows = target.length / stride;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > stride) x1 = stride;
    if (y1 > targetRows) y1 = targetRows;
    if (x1 > columnTop.length) x1 = columnTop.length;
    if (y1 > sky.length) y1 = sky.length;
    if (x0 >= x1 || y0 >= y1) return;

    VpolyTerrain* ground = map.get();
    if (!ground->heights.data || ground->heights.length < 65536) return;
    const uint8_t* grid = ground->heights.data;
    const int32_t* info = ground->cellInfo();
    const uint8_t* squares = ground->regionSquares();
    if (!info || !squares) {
        renderColumnsReference(target, stride, height, x0, y0, x1, y1);
        return;
    }
    // A ray at or above this never meets the ground: no height lookup needed.
    const int32_t clearRay = 8 * ground->maxGroundHeight();
    int32_t* pixels = target.data;
    const int32_t* skyRows = sky.data;
    int16_t* tops = columnTop.data;
    const int32_t invF = 0x8000 / focalLength;
    const int32_t bottomSlope = -((y1 - horizon) * invF);
    const int32_t topLimit = stride * y0;
    ground->cacheRow = static_cast<int32_t>(0x80000001u);
    const bool lowCamera = gridHeightAt(grid, m_x, m_z) + 10922 > m_y;
    const bool ownStore = m_store.data != nullptr;
    const int32_t* regionPictures = ground->regionPictures.data;
    const int32_t regionPictureCount = ground->regionPictures.length;
    Vilib* pictures = library.get();

    int32_t region = -1;
    Ref<Vpicture> picture;
    const int32_t* texels = nullptr;

    for (int32_t c = x0; c < x1; ++c) {
        int32_t top = tops[c];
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
            while (t < 0x600) {
                px += stepX;
                pz += stepZ;
                rayH += slope;
                int32_t k, cell, h, diff;
                if (rayH >= clearRay) goto aboveGround;
                k = cellIndex(px, pz);
                cell = info[k];
                h = cell >= 0 ? cell & ~1 : slopedHeight(grid, k, px, pz);
                diff = 8 * h - rayH;
                if (diff <= 0) {
                aboveGround:
                    // Above the ground: double the step when the ray was already free
                    // (and the step is short of 16), else only free it; written without
                    // branches, as the two cases alternate unpredictably.
                    const int32_t twice = free & (g < 16);
                    g <<= twice;
                    stepX = static_cast<int32_t>(static_cast<uint32_t>(stepX) << twice);
                    stepZ = static_cast<int32_t>(static_cast<uint32_t>(stepZ) << twice);
                    slope = static_cast<int32_t>(static_cast<uint32_t>(slope) << twice);
                    rowStep += rowInc;
                    rowInc = static_cast<int32_t>(static_cast<uint32_t>(rowInc) << twice);
                    t += g;
                    free = true;
                    continue;
                }
                if (g > 1 && diff > rowStep) {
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
                    continue;
                }
                free = false;
                int32_t r = squares[((pz >> 6) & 0x3FE00) | ((px >> 15) & 0x1FF)];
                if (r == 0xFF) r = ground->regionFast(px, pz);
                if (r != region) {
                    region = r;
                    texels = groundTexels(pictures, regionPictures, regionPictureCount, r, picture);
                    if (!texels) texels = blackTexels();
                }
                uint32_t texel = static_cast<uint32_t>(texels[((pz >> 7) & 0xFC0) | ((px >> 13) & 63)]);
                uint32_t colour;
                if (cell & 1) {
                    colour = texel; // level ground: shading by 0 keeps the colour
                } else {
                    int32_t h2 = tableHeight(grid, info, px + 0x8000, pz + 0x8000);
                    int32_t shade = (h - h2) >> 1;
                    colour = shade < -0x4000 ? shadeColourValue(texel, shade) : shadeLit(texel, shade);
                }
                const int32_t pixel =
                    static_cast<int32_t>((colour & 0xFFFFFFu) | (static_cast<uint32_t>((t & ~7) + 16) << 21));
                const int32_t ground8 = 8 * h;
                while (ground8 > rayH) {
                    m -= stride;
                    if (m < topLimit) {
                        m += stride; // the row above the rectangle was not drawn
                        goto columnFull;
                    }
                    rayH += rowStep;
                    slope += rowInc;
                    pixels[m] = pixel;
                }
                rowStep += rowInc;
                t += g;
            }
        columnFull:
            // m is the topmost drawn row's pixel (row y1 when none was drawn).
            rowsLeft = (m - c) / stride;
            if (y0 == 0) tops[c] = static_cast<int16_t>(rowsLeft);
        }
        int32_t start = ownStore ? top : y0;
        for (int32_t r = rowsLeft - 1; r >= start; --r) {
            m -= stride;
            pixels[m] = skyRows[r];
        }
    }
}

void Vterrain::draw(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1) {
    if (m_store.data) {
        if (m_render) {
            int32_t sx0 = x0 - m_left, sy0 = y0 - m_top, sx1 = x1 - m_left, sy1 = y1 - m_top;
            if (sx1 == m_width && sy1 == m_height) m_render = false;
            renderColumns(m_store, m_width, m_height, sx0, sy0, sx1, sy1);
        }
        Viewport::draw(target, stride, height, x0, y0, x1, y1);
    } else {
        renderColumns(target, stride, height, x0, y0, x1, y1);
    }
    drawPictureChildren(target, stride, height, x0, y0, x1, y1);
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
