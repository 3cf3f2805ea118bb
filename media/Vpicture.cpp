/*
 * Draws a picture's pixel words into a frame whose words hold a depth in the top byte and a colour
 * below it. Both drawing methods turn away scale 0 first, then a picture without pixels, then cut
 * the rectangle to the frame, and after that either copy an opaque unscaled picture or step
 * through the source with blending and a depth test. They share the helpers for rounding, clipping
 * and colour shares but have separate loops, so a change to the drawing rules has to be made in
 * both. The picture itself is only read.
 */
#include "media/Vpicture.h"

#include <cstring>

namespace {

// Top-left screen pixel of a picture placed at a fixed position: ceil(p / 0x8000).
int32_t firstPixel(fixed p) {
    // The sum is taken in 64 bits so that a large p cannot overflow. 0x8000 gives 1 and 0x8001
    // gives 2, which matches sourceStart at step 0x8000: the first screen pixel drawn is the first
    // whose source index is not negative.
    return static_cast<int32_t>((static_cast<int64_t>(p) + 0x7FFF) >> 15);
}

// The background's share for blend mode m (1-6): its colour times (8 - m) / 8.
uint32_t backgroundShare(uint32_t d, int32_t m) {
    // 7/8 is the one share with no two-part form: the colour less its eighth.
    return m == 1 ? (d & 0xFFFFFF) - colourEighth(d) : colourEighths(d, 8 - m);
}

// The fade's own colour scale in eighths (colourEighths), by fade >> 12 (0-8); 0 keeps the colour.
int32_t fadeScaleKind(int32_t f) {
    // For an opaque pixel the entry equals the faded blend mode at the exact steps 0x2000 to
    // 0x7000: fade 0x4000 gives index 4, so 3/8 of the colour, and 7 * 0x4000 >> 15 is also 3,
    // leaving 5/8 of the background.
    static const int32_t kinds[9] = {1, 1, 1, 2, 3, 4, 5, 6, 6};
    return f >= 0 && f <= 8 ? kinds[f] : 0;
}

// The destination rectangle cut to the frame, so no write can leave it.
bool clipToFrame(const IntArray& frame, int32_t stride, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    if (!frame.data || stride <= 0) return false;
    // A partial last row is not counted, so y * stride + x stays below frame.length for every
    // pixel kept.
    int32_t rows = frame.length / stride;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > stride) x1 = stride;
    if (y1 > rows) y1 = rows;
    return x0 < x1 && y0 < y1;
}

// First source row or column for destination start v: ((v * 0x8000 - p) * step) >> 15.
int32_t sourceStart(int32_t v, fixed p, int32_t step) {
    // Unsigned arithmetic makes a large v wrap instead of overflowing a signed value. With v = 10,
    // p = 0x28000 and step 0x4000 the difference is 0x28000 and the result 0x14000, source
    // position 2.5, so index 2.
    auto a = static_cast<int32_t>(static_cast<uint32_t>(v) * 0x8000u - static_cast<uint32_t>(p));
    return static_cast<int32_t>((static_cast<int64_t>(a) * step) >> 15);
}

// The general path of Vpicture::draw (scaling, blend modes, depth test), with the
// fade's per-mode effect worked out once; kFaded is false for fade 0x8000.
template <bool kFaded>
void drawBlended(const Vpicture& picture, const IntArray& frame, int32_t stride, int32_t x0, int32_t y0,
                 int32_t x1, int32_t y1, fixed px, fixed py, fixed scale, int32_t depth, fixed fade) {
    auto* out = reinterpret_cast<uint32_t*>(frame.data);
    const auto* in = reinterpret_cast<const uint32_t*>(picture.pixels.data);
    int32_t width = picture.width, height = picture.height;
    // The fade is the same for every pixel: work out once, per blend mode, the
    // mode that is drawn and how the colour is scaled.
    int32_t drawnMode[8];
    int32_t colourKind[8];
    for (int32_t mode = 0; mode < 8; ++mode) {
        drawnMode[mode] = mode;
        colourKind[mode] = 0;
        if (!kFaded || mode == 0) continue;
        int32_t m = static_cast<int32_t>((static_cast<int64_t>(mode) * fade) >> 15);
        int32_t f = fade >> 12;
        // A mode that fades to 0 keeps drawnMode 0, which matches neither write branch below, so
        // its pixels leave both colour and depth untouched.
        if (m != 0 && f >= 0 && f <= 8) {
            colourKind[mode] = fadeScaleKind(f);
            if (f >= 7) m = 6;
        }
        drawnMode[mode] = m;
    }

    int32_t step = scale == 0x8000 ? 0x8000 : finv(scale);
    if (depth > 255) depth = 255;
    uint32_t depthBits = static_cast<uint32_t>(depth) << 24;
    int32_t sy = sourceStart(y0, py, step);
    int32_t sx0 = sourceStart(x0, px, step);
    for (int32_t y = y0; y < y1; ++y) {
        int32_t row = sy >> 15;
        // Stepped before the row test, so that rows skipped above the picture still move the
        // source position on.
        sy += step;
        if (row < 0 || row >= height) continue;
        const uint32_t* source = in + row * width;
        uint32_t* target = out + y * stride;
        int32_t sx = sx0;
        for (int32_t x = x0; x < x1; ++x) {
            int32_t col = sx >> 15;
            sx += step;
            // As unsigned, a negative column becomes a huge value, so one comparison covers both
            // sides of the picture.
            if (static_cast<uint32_t>(col) >= static_cast<uint32_t>(width)) continue;
            uint32_t s = source[col];
            uint32_t mode = s >> 29;
            if (mode == 0) {
                // With mode 0 the top byte is just the run count. Rounding k down keeps the jump
                // inside the run: 9 further pixels at scale 0x4000 give k = 4, and with step
                // 0x10000 sx has then moved 2 + 8 = 10 columns, exactly to the first pixel after
                // the run.
                auto k = static_cast<int32_t>((static_cast<int64_t>(s >> 24) * scale) >> 15);
                x += k;
                sx += k * step;
                continue;
            }
            uint32_t d = target[x];
            // A smaller depth is nearer, and an equal depth draws over what is there.
            if (depth > static_cast<int32_t>(d >> 24)) continue;
            int32_t m = kFaded ? drawnMode[mode] : static_cast<int32_t>(mode);
            uint32_t colour = kFaded ? colourEighths(s, colourKind[mode]) : s & 0xFFFFFF;
            if (m == 7) {
                target[x] = colour | depthBits;
            } else if (m >= 1 && m <= 6) {
                // The background share has an empty top byte, so the addition brings in none of
                // the old depth. Mode 6, for instance, adds 2/8 of the background to the stored
                // colour.
                target[x] = (colour | depthBits) + backgroundShare(d, m);
            }
        }
    }
}

} // namespace

int32_t Vpicture::drawReference(const IntArray& frame, int32_t stride, int32_t, int32_t x0, int32_t y0,
                                int32_t x1, int32_t y1, fixed px, fixed py, fixed scale, int32_t depth,
                                fixed fade) {
    // Tested before the pixels, so scale 0 returns 1 even for a picture that has none.
    if (scale == 0) return 1;
    if (!pixels.data || !clipToFrame(frame, stride, x0, y0, x1, y1)) return 0;
    auto* out = reinterpret_cast<uint32_t*>(frame.data);
    const auto* in = reinterpret_cast<const uint32_t*>(pixels.data);
    auto inside = [&](int32_t row, int32_t col) {
        return row >= 0 && row < height && col >= 0 && col < width;
    };
    if (scale == 0x8000 && fade == 0x8000 && opaque) {
        int32_t top = firstPixel(py), left = firstPixel(px);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (inside(y - top, x - left)) out[y * stride + x] = in[(y - top) * width + (x - left)];
        return 0;
    }
    int32_t step = scale == 0x8000 ? 0x8000 : finv(scale);
    if (depth > 255) depth = 255;
    uint32_t depthBits = static_cast<uint32_t>(depth) << 24;
    int32_t sy = sourceStart(y0, py, step);
    int32_t sx0 = sourceStart(x0, px, step);
    for (int32_t y = y0; y < y1; ++y) {
        int32_t row = sy >> 15;
        sy += step;
        int32_t sx = sx0;
        for (int32_t x = x0; x < x1; ++x) {
            int32_t col = sx >> 15;
            sx += step;
            if (!inside(row, col)) continue;
            uint32_t s = in[row * width + col];
            int32_t mode = static_cast<int32_t>(s >> 29);
            if (mode == 0) {
                auto k = static_cast<int32_t>((static_cast<int64_t>(s >> 24) * scale) >> 15);
                x += k;
                sx += k * step;
                continue;
            }
            uint32_t d = out[y * stride + x];
            if (depth > static_cast<int32_t>(d >> 24)) continue;
            int32_t m = mode;
            uint32_t colour = s & 0xFFFFFF;
            if (fade != 0x8000) {
                m = static_cast<int32_t>((static_cast<int64_t>(mode) * fade) >> 15);
                // Leaves before the write, so a pixel faded to nothing does not store its depth
                // either.
                if (m == 0) continue;
                int32_t f = fade >> 12;
                if (f >= 0 && f <= 8) {
                    colour = colourEighths(colour, fadeScaleKind(f));
                    if (f >= 7) m = 6;
                }
            }
            if (m == 7) {
                out[y * stride + x] = colour | depthBits;
            } else if (m >= 1 && m <= 6) {
                out[y * stride + x] = (colour | depthBits) + backgroundShare(d, m);
            }
        }
    }
    return 0;
}

int32_t Vpicture::draw(const IntArray& frame, int32_t stride, int32_t, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, fixed px, fixed py, fixed scale, int32_t depth, fixed fade) {
    if (scale == 0) return 1;
    if (!pixels.data || !clipToFrame(frame, stride, x0, y0, x1, y1)) return 0;
    auto* out = reinterpret_cast<uint32_t*>(frame.data);
    const auto* in = reinterpret_cast<const uint32_t*>(pixels.data);

    if (scale == 0x8000 && fade == 0x8000 && opaque) {
        // Whole rows at once; the source window is cut to the picture.
        int32_t top = firstPixel(py), left = firstPixel(px);
        // The larger of x0 and left, with the smaller of x1 and left + width below. For left 5,
        // width 10 and a rectangle from 0 to 20, columns 5 to 14 are copied and the source offset
        // from - left starts at 0.
        int32_t from = x0 - left < 0 ? left : x0;
        int32_t to = x1 - left > width ? left + width : x1;
        if (from >= to) return 0;
        for (int32_t y = y0; y < y1; ++y) {
            int32_t row = y - top;
            if (row < 0 || row >= height) continue;
            std::memcpy(out + y * stride + from, in + row * width + (from - left),
                        static_cast<size_t>(to - from) * sizeof(uint32_t));
        }
        return 0;
    }

    // The choice is made once per call, so the unfaded loop does no table lookups for its pixels.
    if (fade == 0x8000) {
        drawBlended<false>(*this, frame, stride, x0, y0, x1, y1, px, py, scale, depth, fade);
    } else {
        drawBlended<true>(*this, frame, stride, x0, y0, x1, y1, px, py, scale, depth, fade);
    }
    return 0;
}
