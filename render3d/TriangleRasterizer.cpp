#include "render3d/TriangleRasterizer.h"

#include <algorithm>
#include <cstdint>

namespace {

// ceil(v) of a fixed value in whole units (the sum wraps like the rest of the arithmetic).
inline int32_t ceilPixel(fixed v) {
    return wrapAdd(v, 0x7FFF) >> 15;
}

// The first sample at or after v: whole part, plus one when there is a fraction.
inline int32_t firstSample(fixed v) {
    return (v >> 15) + ((v & 0x7FFF) != 0);
}

// Bits 15-22 of a depth in the pixel's top byte.
inline uint32_t depthTopByte(int32_t z) {
    return (static_cast<uint32_t>(z) << 9) & 0xFF000000u;
}

// The packed depth stored at one pixel.
inline int32_t storedDepth(const int32_t* pixel, const int16_t* depth) {
    return *depth | ((*pixel >> 9) & 0x7F8000);
}

// Where a span starts and how its values change per pixel. Texture
// coordinates are held pre-shifted so that the texel column and row are their
// top sizeLog2 bits; shifting left commutes with the wrapping steps.
struct Span {
    int32_t z, gz;
    uint32_t s, gs, t, gt;
    int32_t h, gh;
};

// The current face's look: a texture, or a flat colour.
struct Look {
    const int32_t* texels;
    uint32_t downShift; // 32 - sizeLog2
    int32_t sizeLog2;
    int32_t flatColour;
};

inline uint32_t shadeColour(int32_t colour, bool half) {
    return half ? static_cast<uint32_t>(colour >> 1) & 0x7F7F7Fu : static_cast<uint32_t>(colour) & 0xFFFFFFu;
}

// Span in one flat colour (already shaded).
void spanFlat(int32_t* pixel, int16_t* depth, int32_t n, int32_t z, int32_t gz, uint32_t colour) {
    for (int32_t* end = pixel + n; pixel != end; ++pixel, ++depth) {
        if (z < storedDepth(pixel, depth)) {
            *depth = static_cast<int16_t>(z & 0x7FFF);
            *pixel = static_cast<int32_t>(depthTopByte(z) | colour);
        }
        z = wrapAdd(z, gz);
    }
}

// Span in one flat colour whose shade changes inside the span.
void spanFlatShaded(int32_t* pixel, int16_t* depth, int32_t n, const Span& sp, int32_t colour) {
    uint32_t full = shadeColour(colour, false), half = shadeColour(colour, true);
    int32_t z = sp.z, h = sp.h;
    for (int32_t* end = pixel + n; pixel != end; ++pixel, ++depth) {
        if (z < storedDepth(pixel, depth)) {
            *depth = static_cast<int16_t>(z & 0x7FFF);
            *pixel = static_cast<int32_t>(depthTopByte(z) | (h <= kHalfShade ? half : full));
        }
        z = wrapAdd(z, sp.gz);
        h = wrapAdd(h, sp.gh);
    }
}

// Textured span at one shade: halfShift 1 and mask 0x7F7F7F for half brightness, 0 and 0xFFFFFF for full.
template <int kSizeLog2>
void spanTextured(int32_t* pixel, int16_t* depth, int32_t n, const Span& sp, const Look& look, int halfShift,
                  uint32_t mask) {
    const int32_t log2 = kSizeLog2 ? kSizeLog2 : look.sizeLog2;
    const uint32_t down = kSizeLog2 ? 32 - kSizeLog2 : look.downShift;
    const int32_t* texels = look.texels;
    int32_t z = sp.z;
    uint32_t s = sp.s, t = sp.t;
    for (int32_t* end = pixel + n; pixel != end; ++pixel, ++depth) {
        if (z < storedDepth(pixel, depth)) {
            *depth = static_cast<int16_t>(z & 0x7FFF);
            uint32_t texel = static_cast<uint32_t>(texels[(s >> down) + ((~t >> down) << log2)]);
            *pixel = static_cast<int32_t>(depthTopByte(z) | ((texel >> halfShift) & mask));
        }
        z = wrapAdd(z, sp.gz);
        s += sp.gs;
        t += sp.gt;
    }
}

// Textured span whose shade changes inside the span.
void spanTexturedShaded(int32_t* pixel, int16_t* depth, int32_t n, const Span& sp, const Look& look) {
    int32_t z = sp.z, h = sp.h;
    uint32_t s = sp.s, t = sp.t;
    for (int32_t* end = pixel + n; pixel != end; ++pixel, ++depth) {
        if (z < storedDepth(pixel, depth)) {
            *depth = static_cast<int16_t>(z & 0x7FFF);
            uint32_t texel = static_cast<uint32_t>(
                look.texels[(s >> look.downShift) + ((~t >> look.downShift) << look.sizeLog2)]);
            uint32_t half = h <= kHalfShade;
            *pixel =
                static_cast<int32_t>(depthTopByte(z) | ((texel >> half) & (0xFFFFFFu ^ (half * 0x808080u))));
        }
        z = wrapAdd(z, sp.gz);
        h = wrapAdd(h, sp.gh);
        s += sp.gs;
        t += sp.gt;
    }
}

using TexturedSpan = void (*)(int32_t*, int16_t*, int32_t, const Span&, const Look&, int, uint32_t);

TexturedSpan texturedSpanFor(int32_t sizeLog2) {
    switch (sizeLog2) {
    case 5:
        return spanTextured<5>;
    case 6:
        return spanTextured<6>;
    case 7:
        return spanTextured<7>;
    case 8:
        return spanTextured<8>;
    default:
        return spanTextured<0>;
    }
}

// Shade of a whole span of n pixels from h stepping by gh: -1 half, 1 full,
// 0 when it changes inside the span (or the steps wrap).
int spanShade(int32_t h, int32_t gh, int32_t n) {
    int64_t last = static_cast<int64_t>(h) + static_cast<int64_t>(gh) * (n - 1);
    if (last < INT32_MIN || last > INT32_MAX) return 0;
    if (h <= kHalfShade && last <= kHalfShade) return -1;
    if (h > kHalfShade && last > kHalfShade) return 1;
    return 0;
}

// Attributes stepped along the left edge, in the order z, s, t, shade.
constexpr int kAttributes = 4;
inline void attributesOf(const FillVertex& v, fixed (&q)[kAttributes]) {
    q[0] = v.z;
    q[1] = v.s;
    q[2] = v.t;
    q[3] = v.shade;
}

} // namespace

void TriangleRasterizer::setTarget(int32_t* pixels, int16_t* depth, int32_t width, int32_t height) {
    m_pixels = pixels;
    m_depth = depth;
    m_width = width < 0 ? 0 : width;
    m_height = height < 0 ? 0 : height;
    setClip(0, 0, m_width, m_height);
}

void TriangleRasterizer::setClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    m_clipLeft = clamp(left, m_width);
    m_clipTop = clamp(top, m_height);
    m_clipRight = clamp(right, m_width);
    m_clipBottom = clamp(bottom, m_height);
}

void TriangleRasterizer::setProjection(int32_t focalLength, fixed centreX, fixed centreY) {
    m_focalLength = focalLength;
    m_centreX = centreX;
    m_centreY = centreY;
}

void TriangleRasterizer::setTexture(const int32_t* texels, int32_t sizeLog2, int32_t coordShift) {
    if (texels == nullptr || sizeLog2 < 0 || sizeLog2 > 15 || coordShift < 0 || sizeLog2 + coordShift > 24) {
        setFlatColour(kMissingTextureColour);
        return;
    }
    m_texels = texels;
    m_sizeLog2 = sizeLog2;
    m_coordShift = coordShift;
}

void TriangleRasterizer::setFlatColour(int32_t colour) {
    m_texels = nullptr;
    m_sizeLog2 = 0;
    m_coordShift = 0;
    m_flatColour = colour;
}

ProjectedPoint TriangleRasterizer::project(fixed x, fixed y, fixed z) const {
    if (z < 0x10000) return {0, 0, kUnprojected};
    int32_t invZ = static_cast<int32_t>(finv30(z));
    uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(m_focalLength) * invZ);
    // 32 x 64-bit products of which bits 30-61 remain.
    auto scaled = [k](fixed v) {
        return static_cast<int32_t>(
            static_cast<uint32_t>((static_cast<uint64_t>(static_cast<int64_t>(v)) * k) >> 30));
    };
    return {wrapAdd(m_centreX, scaled(x)), wrapSub(m_centreY, scaled(y)), invZ};
}

ScreenVertex TriangleRasterizer::midpoint(const ScreenVertex& p, const ScreenVertex& q) const {
    ScreenVertex m;
    m.x = wrapAdd(p.x, q.x) >> 1;
    m.y = wrapAdd(p.y, q.y) >> 1;
    m.z = wrapAdd(p.z, q.z) >> 1;
    m.s = wrapAdd(p.s, q.s) >> 1;
    m.t = wrapAdd(p.t, q.t) >> 1;
    m.shade = wrapAdd(p.shade, q.shade) >> 1;
    ProjectedPoint on = project(m.x, m.y, m.z);
    m.sx = on.sx;
    m.sy = on.sy;
    m.invZ = on.invZ;
    return m;
}

template <bool kReference>
void TriangleRasterizer::drawPieces(const ScreenVertex& q1, const ScreenVertex& q2, const ScreenVertex& q3) {
    ScreenVertex p1 = q1, p2 = q2, p3 = q3;
    for (;;) {
        if (p1.invZ != kUnprojected && p2.invZ != kUnprojected && p3.invZ != kUnprojected) {
            // Winding: clockwise on screen (y down) is a front face.
            uint64_t cross =
                static_cast<uint64_t>(static_cast<int64_t>(wrapSub(p1.sx, p2.sx)) * wrapSub(p3.sy, p2.sy)) -
                static_cast<uint64_t>(static_cast<int64_t>(wrapSub(p1.sy, p2.sy)) * wrapSub(p3.sx, p2.sx));
            if (static_cast<int64_t>(cross) >= 0) return;

            int32_t colHi = ceilPixel(std::max({p1.sx, p2.sx, p3.sx}));
            int32_t colLo = ceilPixel(std::min({p1.sx, p2.sx, p3.sx}));
            if (colHi == colLo || colHi < m_clipLeft || colLo >= m_clipRight) return;
            int32_t rowHi = ceilPixel(std::max({p1.sy, p2.sy, p3.sy}));
            int32_t rowLo = ceilPixel(std::min({p1.sy, p2.sy, p3.sy}));
            if (rowHi == rowLo || rowHi < m_clipTop || rowLo >= m_clipBottom) return;

            if (colHi - colLo <= kMaxFillSpan && rowHi - rowLo <= kMaxFillSpan) {
                auto fill = [this](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
                    ++m_fillCount;
                    FillVertex fa{a.sx, a.sy, a.z, a.s, a.t, a.shade};
                    FillVertex fb{b.sx, b.sy, b.z, b.s, b.t, b.shade};
                    FillVertex fc{c.sx, c.sy, c.z, c.s, c.t, c.shade};
                    if (kReference)
                        fillTriangleReference(fa, fb, fc);
                    else
                        fillTriangle(fa, fb, fc);
                };
                auto above = [](const ScreenVertex& p, const ScreenVertex& q) {
                    return p.sy < q.sy || (p.sy == q.sy && p.sx < q.sx);
                };
                if (above(p1, p2) && above(p1, p3))
                    fill(p1, p3, p2);
                else if (above(p3, p1) && above(p3, p2))
                    fill(p3, p2, p1);
                else
                    fill(p2, p1, p3);
                return;
            }
        }
        // Too near to split any further: every vertex at 3.0 or nearer (or unprojected).
        if (p1.invZ >= kNearInvZ && p2.invZ >= kNearInvZ && p3.invZ >= kNearInvZ) return;

        ScreenVertex m12 = midpoint(p1, p2), m23 = midpoint(p2, p3), m31 = midpoint(p3, p1);
        drawPieces<kReference>(p1, m12, m31);
        drawPieces<kReference>(m12, p2, m23);
        drawPieces<kReference>(m31, m23, p3);
        p1 = m23;
        p2 = m31;
        p3 = m12;
    }
}

void TriangleRasterizer::drawTriangle(const ScreenVertex& p1, const ScreenVertex& p2,
                                      const ScreenVertex& p3) {
    drawPieces<false>(p1, p2, p3);
}

void TriangleRasterizer::drawTriangleReference(const ScreenVertex& p1, const ScreenVertex& p2,
                                               const ScreenVertex& p3) {
    drawPieces<true>(p1, p2, p3);
}

void TriangleRasterizer::fillTriangle(const FillVertex& a, const FillVertex& b, const FillVertex& c) {
    const int32_t bdx = wrapSub(b.sx, a.sx), bdy = wrapSub(b.sy, a.sy);
    const int32_t cdx = wrapSub(c.sx, a.sx), cdy = wrapSub(c.sy, a.sy);
    const int32_t area = wrapSub(fmul(bdx, cdy), fmul(cdx, bdy));
    const int32_t inv = area == 0 ? 1 : finv(area);

    fixed qa[kAttributes], qb[kAttributes], qc[kAttributes], g[kAttributes];
    attributesOf(a, qa);
    attributesOf(b, qb);
    attributesOf(c, qc);
    for (int i = 0; i < kAttributes; ++i)
        g[i] = fmul(inv, wrapSub(fmul(cdy, wrapSub(qb[i], qa[i])), fmul(bdy, wrapSub(qc[i], qa[i]))));

    // First sample row at or below the top vertex, inside the clip, and the pre-step down to it.
    int32_t row = firstSample(a.sy);
    fixed pre = (a.sy & 0x7FFF) ? 0x8000 - (a.sy & 0x7FFF) : 0;
    if (row < m_clipTop) {
        pre += (m_clipTop - row) * 0x8000;
        row = m_clipTop;
    }
    int32_t endB = std::min(m_clipBottom, ceilPixel(b.sy));
    int32_t endC = std::min(m_clipBottom, ceilPixel(c.sy));

    fixed xL = a.sx, slopeXL = 0;
    fixed qL[kAttributes] = {qa[0], qa[1], qa[2], qa[3]}, slopeQL[kAttributes] = {0, 0, 0, 0};
    if (row < endB) {
        slopeXL = edgeSlope(bdx, bdy);
        xL = wrapAdd(a.sx, fmul(pre, slopeXL));
        for (int i = 0; i < kAttributes; ++i) {
            slopeQL[i] = edgeSlope(wrapSub(qb[i], qa[i]), bdy);
            qL[i] = wrapAdd(qa[i], fmul(pre, slopeQL[i]));
        }
    } else if (row >= endC) {
        return;
    }
    fixed xR = a.sx, slopeR = 0;
    if (row < endC) {
        slopeR = edgeSlope(cdx, cdy);
        xR = wrapAdd(a.sx, fmul(pre, slopeR));
    }

    // The face's look, fixed for the whole triangle.
    Look look{m_texels, 0, m_sizeLog2, m_flatColour};
    uint32_t coordUp = 0;
    if (look.texels != nullptr && look.sizeLog2 == 0) {
        look.flatColour = look.texels[0]; // a single texel: every fetch reads it
        look.texels = nullptr;
    } else if (look.texels != nullptr) {
        look.downShift = 32 - look.sizeLog2;
        coordUp = 8 + m_coordShift; // moves bits k .. k+L-1 of s and t to the top
    }
    const TexturedSpan texturedSpan = texturedSpanFor(look.sizeLog2);
    Span sp{0, g[0], 0, static_cast<uint32_t>(g[1]) << coordUp, 0, static_cast<uint32_t>(g[2]) << coordUp,
            0, g[3]};

    int32_t* const pixels = m_pixels;
    int16_t* const depth = m_depth;
    for (;; ++row) {
        if (row >= endB) {
            if (row >= endC) return;
            endB = endC;
            const fixed dy = wrapSub(c.sy, b.sy);
            if (dy == 0) return;
            const fixed off = row * 0x8000 - b.sy;
            slopeXL = edgeSlope(wrapSub(c.sx, b.sx), dy);
            xL = wrapAdd(b.sx, fmul(off, slopeXL));
            for (int i = 0; i < kAttributes; ++i) {
                slopeQL[i] = edgeSlope(wrapSub(qc[i], qb[i]), dy);
                qL[i] = wrapAdd(qb[i], fmul(off, slopeQL[i]));
            }
        } else if (row >= endC) {
            endC = endB;
            const fixed dy = wrapSub(b.sy, c.sy);
            if (dy == 0) return;
            slopeR = edgeSlope(wrapSub(b.sx, c.sx), dy);
            xR = wrapAdd(c.sx, fmul(row * 0x8000 - c.sy, slopeR));
        }

        int32_t x0 = firstSample(xL);
        fixed preX = (xL & 0x7FFF) ? 0x8000 - (xL & 0x7FFF) : 0;
        if (x0 < m_clipLeft) {
            preX += (m_clipLeft - x0) * 0x8000;
            x0 = m_clipLeft;
        }
        const int32_t x1 = std::min(m_clipRight, ceilPixel(xR));
        if (x0 < x1) {
            const int32_t n = x1 - x0;
            sp.z = wrapAdd(qL[0], fmul(preX, g[0]));
            sp.h = wrapAdd(qL[3], fmul(preX, g[3]));
            const int shade = spanShade(sp.h, sp.gh, n);
            const int32_t i = row * m_width + x0;
            if (look.texels == nullptr) {
                if (shade != 0)
                    spanFlat(pixels + i, depth + i, n, sp.z, sp.gz, shadeColour(look.flatColour, shade < 0));
                else
                    spanFlatShaded(pixels + i, depth + i, n, sp, look.flatColour);
            } else {
                sp.s = static_cast<uint32_t>(wrapAdd(qL[1], fmul(preX, g[1]))) << coordUp;
                sp.t = static_cast<uint32_t>(wrapAdd(qL[2], fmul(preX, g[2]))) << coordUp;
                if (shade != 0)
                    texturedSpan(pixels + i, depth + i, n, sp, look, shade < 0,
                                 shade < 0 ? 0x7F7F7Fu : 0xFFFFFFu);
                else
                    spanTexturedShaded(pixels + i, depth + i, n, sp, look);
            }
        }

        xL = wrapAdd(xL, slopeXL);
        for (int i = 0; i < kAttributes; ++i) qL[i] = wrapAdd(qL[i], slopeQL[i]);
        xR = wrapAdd(xR, slopeR);
    }
}
