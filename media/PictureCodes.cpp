/*
 * Turns the two run-code formats into pixel words: the blend mode in the top three bits, the run
 * count in the next five, the colour in the low 24. decodeRawCodes hands its data to a RawDecoder,
 * which writes pixels strictly in order and gives opaque ones their mode and count only when their
 * run closes. applyAlphaCodes instead works over pixels that already hold a colour and rewrites
 * each word in place. Neither writes past the pixel count, and both report how well codes and
 * pixels matched.
 */
#include "media/PictureCodes.h"

#include "media/Vpicture.h"

namespace {

// The explicit pixel's colour fraction for blend level b.
uint32_t explicitFraction(uint32_t c, int32_t b) {
    switch (b) {
    case 1:
        return colourEighth(c);
    case 0:
    case 2:
        return colourQuarter(c);
    case 3:
    case 4:
        return colourHalf(c);
    // Levels 5 to 7 share three quarters, built as a half plus a quarter.
    default:
        return colourHalf(c) + colourQuarter(c);
    }
}

// 15-bit colour (red 10-14, green 5-9, blue 0-4) to 0xRRGGBB with zero low bits.
uint32_t expandColour(uint32_t v) {
    // Each 5-bit part lands in the top of its byte: 0x7FFF becomes 0xF8F8F8. Bit 15 is dropped.
    return ((v >> 10 & 31) << 19) | ((v >> 5 & 31) << 11) | ((v & 31) << 3);
}

class RawDecoder {
public:
    RawDecoder(uint32_t* pixels, int32_t count, const uint8_t* data, int32_t n)
        : m_pixels(pixels), m_count(count), m_data(data), m_end(n) {}

    // A byte from 150 up picks ring colour c - 150, one below 128 starts a two-byte colour, and
    // 128 to 149 opens a group: transparent runs, an optional level code, then one explicit pixel.
    CodesFit run() {
        int32_t c = next();
        // m_j may equal m_count here, since the final 134 is still to be read after the last
        // pixel.
        while (c >= 0 && m_j <= m_count) {
            if (c >= 150) {
                put(m_ring[c - 150]);
            } else if (c < 128) {
                int32_t d = next();
                if (d < 0) break;
                put(remember(expandColour(static_cast<uint32_t>(c << 8 | d))));
            } else {
                // Must come before any other pixel is put: closing later would mark transparent
                // pixels opaque too. It also leaves nothing pending, so the early returns below
                // need not close a run.
                closeOpaqueRun();
                while (c >= 134 && c <= 149) {
                    if (c == 134 && m_pos == m_end) return finalCode(); // the final code
                    int32_t n;
                    if (c == 134) {
                        int32_t x = next();
                        if (x < 0) return ended();
                        // Long runs cover 16 to 47 pixels: x = 251 gives 31 + 16 = 47 pixels and
                        // level 3.
                        n = (x >> 3) + 16;
                        m_b = x & 7;
                    } else {
                        n = c - 134;
                    }
                    transparentRun(n);
                    c = next();
                    if (c < 0) return ended();
                }
                if (c >= 128 && c <= 133) {
                    // Without a level code the last level set still holds.
                    m_b = c - 127;
                    c = next();
                    if (c < 0) return ended();
                }
                uint32_t colour;
                if (c >= 150) {
                    colour = m_ring[c - 150];
                } else {
                    int32_t d = next();
                    if (d < 0) return ended();
                    colour = remember(expandColour(static_cast<uint32_t>((c & 0x7F) << 8 | d)));
                }
                put(static_cast<uint32_t>(m_b) << 29 | explicitFraction(colour, m_b));
                // The next opaque run starts behind the explicit pixel, which has its own mode.
                m_r = m_j;
            }
            c = next();
        }
        closeOpaqueRun(); // the data ended early: the pixels written keep their runs
        return ended();
    }

private:
    int32_t next() { return m_pos < m_end ? m_data[m_pos++] : -1; }
    // The data ended (or the picture was overrun) before the final code.
    CodesFit ended() const { return m_j > m_count ? CodesFit::RanPast : CodesFit::EndedEarly; }
    CodesFit finalCode() const {
        return m_j == m_count ? CodesFit::Exact : m_j > m_count ? CodesFit::RanPast : CodesFit::EndedEarly;
    }
    void put(uint32_t pixel) {
        // m_j counts on past the end, which is how an overrun is noticed.
        if (m_j < m_count) m_pixels[m_j] = pixel;
        ++m_j;
    }
    uint32_t remember(uint32_t colour) {
        m_ring[m_ringIndex] = colour;
        m_ringIndex = m_ringIndex == 105 ? 0 : m_ringIndex + 1;
        return colour;
    }
    // The opaque pixels since the last explicit pixel become mode 7 with run counts.
    void closeOpaqueRun() {
        int32_t end = m_j < m_count ? m_j : m_count;
        int32_t n = end - m_r;
        int32_t k = m_r;
        // The count has five bits, so pixels with more than 31 behind them are capped: a run of 40
        // gets nine counts of 31, then 30 down to 0.
        if (n > 31) {
            for (; k < end - 31; ++k) m_pixels[k] |= 0xFF000000u;
            n = 31;
        }
        for (int32_t left = n - 1; k < end; ++k, --left)
            m_pixels[k] |= 0xE0000000u | static_cast<uint32_t>(left) << 24;
        m_r = m_j;
    }
    void transparentRun(int32_t n) {
        for (int32_t k = 31; k < n; ++k) put(0x1F000000u);
        for (int32_t k = (n < 31 ? n : 31) - 1; k >= 0; --k) put(static_cast<uint32_t>(k) << 24);
    }

    uint32_t* m_pixels;
    int32_t m_count;
    const uint8_t* m_data;
    int32_t m_end;
    int32_t m_pos = 0;
    int32_t m_j = 0; // next output pixel
    int32_t m_r = 0; // start of the pending opaque run
    int32_t m_b = 0; // blend level of the next explicit pixel
    uint32_t m_ring[106] = {};
    int32_t m_ringIndex = 0;
};

} // namespace

CodesFit applyAlphaCodes(uint32_t* pixels, int32_t count, const uint8_t* codes, int32_t n) {
    int32_t p = 0;
    int32_t i = 0;
    bool overrun = false;
    for (; i < n && p < count; ++i) {
        uint32_t t = codes[i];
        int32_t u = t >> 3 == 0 ? 32 : static_cast<int32_t>(t >> 3);
        uint32_t m = t & 7;
        // u is not shortened, so a clipped run keeps the counts of its full length.
        if (u > count - p) overrun = true; // applied as far as the pixels go
        for (int32_t j = u - 1; j >= 0 && p < count; --j, ++p) {
            uint32_t left = static_cast<uint32_t>(j) << 24;
            uint32_t colour = pixels[p] & 0xFFFFFF;
            if (m == 0) {
                pixels[p] = left;
            } else if (m == 7) {
                pixels[p] = colour | left | 7u << 29;
            } else {
                pixels[p] = colourEighths(colour, static_cast<int32_t>(m)) | left | m << 29;
            }
        }
    }
    if (p < count) return CodesFit::EndedEarly;
    // When the last code fills the last pixel exactly, i has already reached n.
    return overrun || i < n ? CodesFit::RanPast : CodesFit::Exact;
}

CodesFit decodeRawCodes(uint32_t* pixels, int32_t count, const uint8_t* data, int32_t n) {
    if (!pixels || count <= 0 || !data || n <= 0) return CodesFit::EndedEarly;
    return RawDecoder(pixels, count, data, n).run();
}
