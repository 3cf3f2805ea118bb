// The plain fill: every step written out as the rasterizer defines it, one
// attribute at a time, with no hoisting. The fast fill must match it bit for bit.
#include "render3d/TriangleRasterizer.h"

namespace {

// Values stepped along one edge.
struct EdgeState {
    fixed x = 0, z = 0, s = 0, t = 0, shade = 0;
};

// ceil(v) of a fixed value in whole units, wrapping like the rest of the arithmetic.
int32_t ceilToInt(fixed v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 0x7FFFu) >> 15;
}

} // namespace

void TriangleRasterizer::fillTriangleReference(const FillVertex& a, const FillVertex& b,
                                               const FillVertex& c) {
    // Area term and its reciprocal.
    int32_t area = wrapSub(fmul(wrapSub(b.sx, a.sx), wrapSub(c.sy, a.sy)),
                           fmul(wrapSub(c.sx, a.sx), wrapSub(b.sy, a.sy)));
    int32_t inv = area == 0 ? 1 : finv(area);

    // Horizontal gradients, constant over the triangle.
    auto gradient = [&](fixed qa, fixed qb, fixed qc) {
        return fmul(inv, wrapSub(fmul(wrapSub(c.sy, a.sy), wrapSub(qb, qa)),
                                 fmul(wrapSub(b.sy, a.sy), wrapSub(qc, qa))));
    };
    fixed gz = gradient(a.z, b.z, c.z);
    fixed gs = gradient(a.s, b.s, c.s);
    fixed gt = gradient(a.t, b.t, c.t);
    fixed gshade = gradient(a.shade, b.shade, c.shade);

    // First row: the first sample row at or below the top vertex, inside the clip.
    int32_t row = a.sy >> 15;
    int32_t frac = a.sy & 0x7FFF;
    fixed pre = 0;
    if (frac != 0) {
        pre = 0x8000 - frac;
        row = row + 1;
    }
    if (row < fillTop()) {
        pre += (fillTop() - row) * 0x8000;
        row = fillTop();
    }
    int32_t endB = ceilToInt(b.sy);
    if (endB > fillBottom()) endB = fillBottom();
    int32_t endC = ceilToInt(c.sy);
    if (endC > fillBottom()) endC = fillBottom();

    // Left edge A->B.
    EdgeState left, leftSlope;
    if (row < endB) {
        fixed dy = wrapSub(b.sy, a.sy);
        leftSlope.x = edgeSlope(wrapSub(b.sx, a.sx), dy);
        leftSlope.z = edgeSlope(wrapSub(b.z, a.z), dy);
        leftSlope.s = edgeSlope(wrapSub(b.s, a.s), dy);
        leftSlope.t = edgeSlope(wrapSub(b.t, a.t), dy);
        leftSlope.shade = edgeSlope(wrapSub(b.shade, a.shade), dy);
        left.x = wrapAdd(a.sx, fmul(pre, leftSlope.x));
        left.z = wrapAdd(a.z, fmul(pre, leftSlope.z));
        left.s = wrapAdd(a.s, fmul(pre, leftSlope.s));
        left.t = wrapAdd(a.t, fmul(pre, leftSlope.t));
        left.shade = wrapAdd(a.shade, fmul(pre, leftSlope.shade));
    } else {
        if (row >= endC) return;
        left = {a.sx, a.z, a.s, a.t, a.shade};
    }

    // Right edge A->C: only x is stepped.
    fixed slopeR = 0;
    fixed xR = a.sx;
    if (row < endC) {
        slopeR = edgeSlope(wrapSub(c.sx, a.sx), wrapSub(c.sy, a.sy));
        xR = wrapAdd(a.sx, fmul(pre, slopeR));
    }

    for (;;) {
        if (row >= endB) {
            // Left edge used up: continue it along B->C.
            if (row >= endC) return;
            endB = endC;
            fixed dy = wrapSub(c.sy, b.sy);
            if (dy == 0) return;
            leftSlope.x = edgeSlope(wrapSub(c.sx, b.sx), dy);
            leftSlope.z = edgeSlope(wrapSub(c.z, b.z), dy);
            leftSlope.s = edgeSlope(wrapSub(c.s, b.s), dy);
            leftSlope.t = edgeSlope(wrapSub(c.t, b.t), dy);
            leftSlope.shade = edgeSlope(wrapSub(c.shade, b.shade), dy);
            fixed off = row * 0x8000 - b.sy;
            left.x = wrapAdd(b.sx, fmul(off, leftSlope.x));
            left.z = wrapAdd(b.z, fmul(off, leftSlope.z));
            left.s = wrapAdd(b.s, fmul(off, leftSlope.s));
            left.t = wrapAdd(b.t, fmul(off, leftSlope.t));
            left.shade = wrapAdd(b.shade, fmul(off, leftSlope.shade));
        } else if (row >= endC) {
            // Right edge used up: continue it along C->B.
            endC = endB;
            fixed dy = wrapSub(b.sy, c.sy);
            if (dy == 0) return;
            slopeR = edgeSlope(wrapSub(b.sx, c.sx), dy);
            xR = wrapAdd(c.sx, fmul(row * 0x8000 - c.sy, slopeR));
        }

        // Span: ceil(xL) <= x < ceil(xR), inside the clip.
        int32_t x0 = left.x >> 15;
        fixed preX = 0;
        if ((left.x & 0x7FFF) != 0) {
            x0 = x0 + 1;
            preX = 0x8000 - (left.x & 0x7FFF);
        }
        if (x0 < m_clipLeft) {
            preX += (m_clipLeft - x0) * 0x8000;
            x0 = m_clipLeft;
        }
        int32_t x1 = ceilToInt(xR);
        if (x1 > m_clipRight) x1 = m_clipRight;
        if (x0 < x1) {
            fixed z = wrapAdd(left.z, fmul(preX, gz));
            fixed s = wrapAdd(left.s, fmul(preX, gs));
            fixed t = wrapAdd(left.t, fmul(preX, gt));
            fixed h = wrapAdd(left.shade, fmul(preX, gshade));
            for (int32_t x = x0; x < x1; ++x) {
                int32_t i = row * m_width + x;
                // Depth test against the packed stored depth.
                int32_t stored = m_depth[i] | ((m_pixels[i] >> 9) & 0x7F8000);
                if (z < stored) {
                    m_depth[i] = static_cast<int16_t>(z & 0x7FFF);
                    int32_t texel = m_flatColour;
                    if (m_texels != nullptr) {
                        int32_t k = 24 - m_coordShift - m_sizeLog2;
                        int32_t mask = (1 << m_sizeLog2) - 1;
                        int32_t u = (s >> k) & mask;
                        int32_t v = ((~t) >> k) & mask;
                        texel = m_texels[u + (v << m_sizeLog2)];
                    }
                    uint32_t top = (static_cast<uint32_t>(z) >> 15 & 0xFF) << 24;
                    if (h <= kHalfShade)
                        m_pixels[i] = static_cast<int32_t>(top | ((texel >> 1) & 0x7F7F7F));
                    else
                        m_pixels[i] = static_cast<int32_t>(top | (texel & 0xFFFFFF));
                }
                z = wrapAdd(z, gz);
                s = wrapAdd(s, gs);
                t = wrapAdd(t, gt);
                h = wrapAdd(h, gshade);
            }
        }

        // Next row.
        row = row + 1;
        left.x = wrapAdd(left.x, leftSlope.x);
        left.z = wrapAdd(left.z, leftSlope.z);
        left.s = wrapAdd(left.s, leftSlope.s);
        left.t = wrapAdd(left.t, leftSlope.t);
        left.shade = wrapAdd(left.shade, leftSlope.shade);
        xR = wrapAdd(xR, slopeR);
    }
}
