#include "render3d/TriangleRasterizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// The current face's look: a texture (texel column and row taken from the top
// sizeLog2 bits of pre-shifted coordinates), or a flat colour when texels is null.
struct Look {
    const int32_t* texels;
    uint32_t downShift; // 32 - sizeLog2
    int32_t sizeLog2;
    uint32_t coordUp; // 8 + coordShift: moves bits k .. k+L-1 of s and t to the top
    int32_t flatColour;
};

inline uint32_t shadeColour(int32_t colour, bool half) {
    return half ? static_cast<uint32_t>(colour >> 1) & 0x7F7F7Fu : static_cast<uint32_t>(colour) & 0xFFFFFFu;
}

// Where a span starts and how its values change per pixel. Texture
// coordinates are held pre-shifted (shifting left commutes with the wrapping
// steps), and t inverted: ~(t + g) = ~t - g.
struct Span {
    int32_t z, gz;
    uint32_t s, gs, notT, gt;
    int32_t h, gh;
};

// One span of n pixels. kLook is -1 for a flat colour, 0 for a texture of any
// size, or the texture's sizeLog2. kShade is -1 when every pixel is at half
// brightness, 1 when every pixel is at full, 0 when h decides per pixel.
// The stepped values live in locals: the stores may not alias them.
template <int kLook, int kShade>
[[gnu::always_inline]] inline void span(int32_t* __restrict pixel, int16_t* __restrict depth, int32_t n,
                                        const Span& sp, const Look& look) {
    const int32_t log2 = kLook > 0 ? kLook : look.sizeLog2;
    const uint32_t down = kLook > 0 ? 32 - kLook : look.downShift;
    const int32_t* __restrict texels = look.texels;
    const int32_t gz = sp.gz, gh = sp.gh;
    const uint32_t gs = sp.gs, gt = sp.gt;
    const int halfShift = kShade < 0;
    const uint32_t mask = kShade < 0 ? 0x7F7F7Fu : 0xFFFFFFu;
    const uint32_t flat = shadeColour(look.flatColour, kShade < 0);
    const uint32_t flatFull = shadeColour(look.flatColour, false),
                   flatHalf = shadeColour(look.flatColour, true);
    int32_t z = sp.z, h = sp.h;
    uint32_t s = sp.s, notT = sp.notT;
    for (int32_t* end = pixel + n; pixel != end; ++pixel, ++depth) {
        if (z < storedDepth(pixel, depth)) {
            *depth = static_cast<int16_t>(z & 0x7FFF);
            uint32_t colour;
            if constexpr (kLook < 0) {
                if constexpr (kShade != 0)
                    colour = flat;
                else
                    colour = h <= kHalfShade ? flatHalf : flatFull;
            } else {
                uint32_t texel = static_cast<uint32_t>(texels[(s >> down) + ((notT >> down) << log2)]);
                if constexpr (kShade != 0) {
                    colour = (texel >> halfShift) & mask;
                } else {
                    uint32_t half = h <= kHalfShade;
                    colour = (texel >> half) & (0xFFFFFFu ^ (half * 0x808080u));
                }
            }
            *pixel = static_cast<int32_t>(depthTopByte(z) | colour);
        }
        z = wrapAdd(z, gz);
        if constexpr (kShade == 0) h = wrapAdd(h, gh);
        if constexpr (kLook >= 0) {
            s += gs;
            notT -= gt;
        }
    }
}

// Shade of a whole span of n pixels from h stepping by gh: -1 half, 1 full,
// 0 when it changes inside the span (or the steps wrap).
inline int spanShade(int32_t h, int32_t gh, int32_t n) {
    int64_t last = static_cast<int64_t>(h) + static_cast<int64_t>(gh) * (n - 1);
    if (last < INT32_MIN || last > INT32_MAX) return 0;
    if (h <= kHalfShade && last <= kHalfShade) return -1;
    if (h > kHalfShade && last > kHalfShade) return 1;
    return 0;
}

// Divides any number of differences by one edge's dy with a single reciprocal,
// exactly as edgeSlope does.
class EdgeDivider {
public:
    explicit EdgeDivider(fixed dy) : m_wide(dy > 0x7FFF), m_inverse(m_wide ? finv30(dy) : finv(dy)) {}
    fixed operator()(fixed dq) const {
        return m_wide ? fmulInv30(dq, m_inverse) : fmul(dq, static_cast<fixed>(m_inverse));
    }

private:
    bool m_wide;
    int64_t m_inverse;
};

// Attributes stepped along the left edge, in the order z, s, t, shade.
constexpr int kAttributes = 4;
inline void attributesOf(const FillVertex& v, fixed (&q)[kAttributes]) {
    q[0] = v.z;
    q[1] = v.s;
    q[2] = v.t;
    q[3] = v.shade;
}

// Everything the row loop of one triangle needs, set up by fillTriangle.
struct Fill {
    int32_t* pixels;
    int16_t* depth;
    int32_t width, clipLeft, clipRight;
    FillVertex b, c; // for the switch to the B-C edge
    int32_t row, endB, endC;
    fixed xL, slopeXL, xR, slopeR;
    fixed qL[kAttributes], slopeQL[kAttributes], g[kAttributes];
    Look look;
};

// The row loop: steps both edges down the triangle, switching an edge that is
// used up to the B-C edge, and fills each row's span.
template <int kLook> void fillRows(Fill f) {
    fixed qb[kAttributes], qc[kAttributes];
    attributesOf(f.b, qb);
    attributesOf(f.c, qc);
    Span sp{0, f.g[0],
            0, static_cast<uint32_t>(f.g[1]) << f.look.coordUp,
            0, static_cast<uint32_t>(f.g[2]) << f.look.coordUp,
            0, f.g[3]};
    for (int32_t row = f.row;; ++row) {
        if (row >= f.endB) {
            if (row >= f.endC) return;
            f.endB = f.endC;
            const fixed dy = wrapSub(f.c.sy, f.b.sy);
            if (dy == 0) return;
            const fixed off = row * 0x8000 - f.b.sy;
            const EdgeDivider divide(dy);
            f.slopeXL = divide(wrapSub(f.c.sx, f.b.sx));
            f.xL = wrapAdd(f.b.sx, fmul(off, f.slopeXL));
            for (int i = 0; i < kAttributes; ++i) {
                f.slopeQL[i] = divide(wrapSub(qc[i], qb[i]));
                f.qL[i] = wrapAdd(qb[i], fmul(off, f.slopeQL[i]));
            }
        } else if (row >= f.endC) {
            f.endC = f.endB;
            const fixed dy = wrapSub(f.b.sy, f.c.sy);
            if (dy == 0) return;
            f.slopeR = edgeSlope(wrapSub(f.b.sx, f.c.sx), dy);
            f.xR = wrapAdd(f.c.sx, fmul(row * 0x8000 - f.c.sy, f.slopeR));
        }

        // Span ceil(xL) <= x < ceil(xR) inside the clip, pre-stepped to its first sample.
        int32_t x0 = firstSample(f.xL);
        fixed preX = (f.xL & 0x7FFF) ? 0x8000 - (f.xL & 0x7FFF) : 0;
        if (x0 < f.clipLeft) {
            preX += (f.clipLeft - x0) * 0x8000;
            x0 = f.clipLeft;
        }
        const int32_t x1 = std::min(f.clipRight, ceilPixel(f.xR));
        if (x0 < x1) {
            const int32_t n = x1 - x0;
            sp.z = wrapAdd(f.qL[0], fmul(preX, f.g[0]));
            sp.h = wrapAdd(f.qL[3], fmul(preX, f.g[3]));
            if constexpr (kLook >= 0) {
                sp.s = static_cast<uint32_t>(wrapAdd(f.qL[1], fmul(preX, f.g[1]))) << f.look.coordUp;
                sp.notT = ~(static_cast<uint32_t>(wrapAdd(f.qL[2], fmul(preX, f.g[2]))) << f.look.coordUp);
            }
            const int32_t i = row * f.width + x0;
            // The next row's span lies about under this one: its cache lines are
            // asked for now, so that they arrive while this row is filled.
            if (row + 1 < std::max(f.endB, f.endC)) {
                for (int32_t k = 0; k < n; k += 16) __builtin_prefetch(f.pixels + i + f.width + k, 1);
                for (int32_t k = 0; k < n; k += 32) __builtin_prefetch(f.depth + i + f.width + k, 1);
            }
            switch (spanShade(sp.h, sp.gh, n)) {
            case -1:
                span<kLook, -1>(f.pixels + i, f.depth + i, n, sp, f.look);
                break;
            case 1:
                span<kLook, 1>(f.pixels + i, f.depth + i, n, sp, f.look);
                break;
            default:
                span<kLook, 0>(f.pixels + i, f.depth + i, n, sp, f.look);
                break;
            }
        }

        f.xL = wrapAdd(f.xL, f.slopeXL);
        for (int i = 0; i < kAttributes; ++i) f.qL[i] = wrapAdd(f.qL[i], f.slopeQL[i]);
        f.xR = wrapAdd(f.xR, f.slopeR);
    }
}

} // namespace

void TriangleRasterizer::setTarget(int32_t* pixels, int16_t* depth, int32_t width, int32_t height) {
    m_pixels = pixels;
    m_depth = depth;
    const bool usable = pixels != nullptr && depth != nullptr && width > 0 && height > 0;
    m_width = usable ? width : 0; // an unusable target clips everything away
    m_height = usable ? height : 0;
    setClip(0, 0, m_width, m_height);
    setRowBand(0, m_height);
}

void TriangleRasterizer::setClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    m_clipLeft = clamp(left, m_width);
    m_clipTop = clamp(top, m_height);
    m_clipRight = clamp(right, m_width);
    m_clipBottom = clamp(bottom, m_height);
}

void TriangleRasterizer::setRowBand(int32_t top, int32_t bottom) {
    m_bandTop = top;
    m_bandBottom = bottom;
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

namespace {
// A projected piece's pixel box: the columns and rows its corners round up to.
struct PieceBox {
    int32_t colLo, colHi, rowLo, rowHi;
};

// Whether a piece with every corner projected faces the camera (clockwise on
// screen, y down) and its box meets columns [left, right) and rows [top, bottom);
// `box` is set when it does. A piece that fails fills nothing and is not split.
inline bool frontInside(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3, int32_t left,
                        int32_t top, int32_t right, int32_t bottom, PieceBox& box) {
    uint64_t cross =
        static_cast<uint64_t>(static_cast<int64_t>(wrapSub(p1.sx, p2.sx)) * wrapSub(p3.sy, p2.sy)) -
        static_cast<uint64_t>(static_cast<int64_t>(wrapSub(p1.sy, p2.sy)) * wrapSub(p3.sx, p2.sx));
    if (static_cast<int64_t>(cross) >= 0) return false;
    box.colHi = ceilPixel(std::max({p1.sx, p2.sx, p3.sx}));
    box.colLo = ceilPixel(std::min({p1.sx, p2.sx, p3.sx}));
    if (box.colHi == box.colLo || box.colHi < left || box.colLo >= right) return false;
    box.rowHi = ceilPixel(std::max({p1.sy, p2.sy, p3.sy}));
    box.rowLo = ceilPixel(std::min({p1.sy, p2.sy, p3.sy}));
    return box.rowHi != box.rowLo && box.rowHi >= top && box.rowLo < bottom;
}
} // namespace

bool TriangleRasterizer::missesClip(const ScreenVertex& p1, const ScreenVertex& p2,
                                    const ScreenVertex& p3) const {
    // The whole face's test in drawPieces, with the clip's rows: a band's culled
    // rows lie inside them, so a face that fails here fails there too.
    if (p1.invZ == kUnprojected || p2.invZ == kUnprojected || p3.invZ == kUnprojected) return false;
    PieceBox box;
    return !frontInside(p1, p2, p3, m_clipLeft, m_clipTop, m_clipRight, m_clipBottom, box);
}

template <bool kReference>
void TriangleRasterizer::drawPieces(const ScreenVertex& q1, const ScreenVertex& q2, const ScreenVertex& q3,
                                    int32_t level) {
    ScreenVertex p1 = q1, p2 = q2, p3 = q3;
    for (;; ++level) {
        if (p1.invZ != kUnprojected && p2.invZ != kUnprojected && p3.invZ != kUnprojected) {
            PieceBox box;
            if (!frontInside(p1, p2, p3, m_clipLeft, m_cullTop, m_clipRight, m_cullBottom, box)) return;
            const int32_t colHi = box.colHi, colLo = box.colLo, rowHi = box.rowHi, rowLo = box.rowLo;

            if (colHi - colLo <= kMaxFillSpan && rowHi - rowLo <= kMaxFillSpan) {
                // A piece with no row in the band has nothing to fill here.
                if (rowHi <= m_bandTop || rowLo >= m_bandBottom) return;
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

        // Faces with camera coordinates beyond +-2^30 (where midpoint sums wrap)
        // or screen positions that wrap may never shrink, or split into
        // millions of pieces: give up on them.
        if (level >= kMaxSplitLevels || m_splitsLeft == 0) return;
        --m_splitsLeft;

        ScreenVertex m12 = midpoint(p1, p2), m23 = midpoint(p2, p3), m31 = midpoint(p3, p1);
        drawPieces<kReference>(p1, m12, m31, level + 1);
        drawPieces<kReference>(m12, p2, m23, level + 1);
        drawPieces<kReference>(m31, m23, p3, level + 1);
        p1 = m23;
        p2 = m31;
        p3 = m12;
    }
}

bool TriangleRasterizer::isTame(const ScreenVertex& p1, const ScreenVertex& p2,
                                const ScreenVertex& p3) const {
    // Every vertex in front, and each piece at split level k at most (f + S) L /
    // (2^k zmin) pixels across, where L bounds the face's edges in camera space
    // (the sum of the axis differences), zmin is its nearest vertex and S its
    // farthest vertex from the screen centre, in pixels (a piece projects inside
    // the face's projection). When that is 4096 / 2^k, the pieces are filled by
    // level 6 at the latest, with a factor 2 to spare: under 5500 splits, far from
    // the limit in either case.
    const ScreenVertex* v[3] = {&p1, &p2, &p3};
    int64_t edge = 0, reach = 0;
    fixed nearest = 0x7FFFFFFF;
    for (int i = 0; i < 3; ++i) {
        const ScreenVertex& a = *v[i];
        const ScreenVertex& b = *v[(i + 1) % 3];
        if (a.invZ == kUnprojected) return false;
        edge = std::max(edge, std::abs(int64_t{a.x} - b.x) + std::abs(int64_t{a.y} - b.y) +
                                  std::abs(int64_t{a.z} - b.z));
        reach = std::max({reach, std::abs(int64_t{a.sx} - m_centreX), std::abs(int64_t{a.sy} - m_centreY)});
        nearest = std::min(nearest, a.z);
    }
    const int64_t across = (int64_t{m_focalLength} + (reach >> 15) + 1) * edge;
    return nearest > 0 && across <= int64_t{4096} * nearest;
}

void TriangleRasterizer::cullFor(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3) {
    m_cullTop = m_clipTop;
    m_cullBottom = m_clipBottom;
    if (m_bandTop <= m_clipTop && m_bandBottom >= m_clipBottom) return;
    if (!isTame(p1, p2, p3)) return;
    // A piece grows past its parent's box by a fraction of a pixel at most (the
    // rounding of projected midpoints): culled this far from the band, nothing of
    // it reaches the band.
    m_cullTop = std::max(m_clipTop, m_bandTop - kBandCullMargin);
    m_cullBottom = std::min(m_clipBottom, m_bandBottom + kBandCullMargin);
}

bool TriangleRasterizer::bandReach(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3,
                                   int32_t& top, int32_t& bottom) const {
    if (!isTame(p1, p2, p3)) return false;
    // drawPieces's first test, with the rows cullFor gives a band: the whole face
    // fails it in a band more than kBandCullMargin rows clear of its box.
    top = ceilPixel(std::min({p1.sy, p2.sy, p3.sy})) - kBandCullMargin;
    bottom = ceilPixel(std::max({p1.sy, p2.sy, p3.sy})) + kBandCullMargin + 1;
    return true;
}

template <bool kReference>
void TriangleRasterizer::drawWhole(const ScreenVertex& p1, const ScreenVertex& p2, const ScreenVertex& p3) {
    m_splitsLeft = m_splitBudget;
    cullFor(p1, p2, p3);
    drawPieces<kReference>(p1, p2, p3, 0);
    m_splitCount += m_splitBudget - m_splitsLeft;
}

void TriangleRasterizer::drawTriangle(const ScreenVertex& p1, const ScreenVertex& p2,
                                      const ScreenVertex& p3) {
    drawWhole<false>(p1, p2, p3);
}

void TriangleRasterizer::drawTriangleReference(const ScreenVertex& p1, const ScreenVertex& p2,
                                               const ScreenVertex& p3) {
    drawWhole<true>(p1, p2, p3);
}

void TriangleRasterizer::fillTriangle(const FillVertex& a, const FillVertex& b, const FillVertex& c) {
    const int32_t bdx = wrapSub(b.sx, a.sx), bdy = wrapSub(b.sy, a.sy);
    const int32_t cdx = wrapSub(c.sx, a.sx), cdy = wrapSub(c.sy, a.sy);
    const int32_t area = wrapSub(fmul(bdx, cdy), fmul(cdx, bdy));
    const int32_t inv = area == 0 ? 1 : finv(area);

    Fill f;
    f.pixels = m_pixels;
    f.depth = m_depth;
    f.width = m_width;
    f.clipLeft = m_clipLeft;
    f.clipRight = m_clipRight;
    f.b = b;
    f.c = c;

    fixed qa[kAttributes], qb[kAttributes], qc[kAttributes];
    attributesOf(a, qa);
    attributesOf(b, qb);
    attributesOf(c, qc);
    for (int i = 0; i < kAttributes; ++i)
        f.g[i] = fmul(inv, wrapSub(fmul(cdy, wrapSub(qb[i], qa[i])), fmul(bdy, wrapSub(qc[i], qa[i]))));

    // First sample row at or below the top vertex, inside the clip, and the pre-step down to it.
    f.row = firstSample(a.sy);
    fixed pre = (a.sy & 0x7FFF) ? 0x8000 - (a.sy & 0x7FFF) : 0;
    const int32_t top = fillTop(), bottom = fillBottom();
    if (f.row < top) {
        pre += (top - f.row) * 0x8000;
        f.row = top;
    }
    f.endB = std::min(bottom, ceilPixel(b.sy));
    f.endC = std::min(bottom, ceilPixel(c.sy));

    // Left edge A-B; when it has no row, the first row switches to B-C.
    f.xL = a.sx;
    f.slopeXL = 0;
    for (int i = 0; i < kAttributes; ++i) {
        f.qL[i] = qa[i];
        f.slopeQL[i] = 0;
    }
    if (f.row < f.endB) {
        const EdgeDivider divide(bdy);
        f.slopeXL = divide(bdx);
        f.xL = wrapAdd(a.sx, fmul(pre, f.slopeXL));
        for (int i = 0; i < kAttributes; ++i) {
            f.slopeQL[i] = divide(wrapSub(qb[i], qa[i]));
            f.qL[i] = wrapAdd(qa[i], fmul(pre, f.slopeQL[i]));
        }
    } else if (f.row >= f.endC) {
        return;
    }
    // Right edge A-C: only x is stepped.
    f.xR = a.sx;
    f.slopeR = 0;
    if (f.row < f.endC) {
        f.slopeR = edgeSlope(cdx, cdy);
        f.xR = wrapAdd(a.sx, fmul(pre, f.slopeR));
    }

    // The face's look, fixed for the whole triangle.
    f.look = {m_texels, 0, m_sizeLog2, 0, m_flatColour};
    if (m_texels != nullptr && m_sizeLog2 == 0) {
        f.look.flatColour = m_texels[0]; // a single texel: every fetch reads it
        f.look.texels = nullptr;
    } else if (m_texels != nullptr) {
        f.look.downShift = 32 - m_sizeLog2;
        f.look.coordUp = 8 + m_coordShift;
    }
    if (f.look.texels == nullptr) return fillRows<-1>(f);
    switch (m_sizeLog2) {
    case 4:
        return fillRows<4>(f);
    case 5:
        return fillRows<5>(f);
    case 6:
        return fillRows<6>(f);
    case 7:
        return fillRows<7>(f);
    case 8:
        return fillRows<8>(f);
    default:
        return fillRows<0>(f);
    }
}
