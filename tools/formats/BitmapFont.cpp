/*
 * Measures text in a bitmap font and packs the font into its file bytes, encodeFontFile calling
 * encodeGlyphMask for each glyph that has a width.
 */
#include "tools/formats/BitmapFont.h"

#include "tools/formats/CompactNumber.h"

int BitmapFont::charWidth(int c) const {
    if (c == ' ') return spaceWidth;
    if (c < firstChar || c > lastChar) return 0;
    return glyphs[size_t(c - firstChar)].width;
}

int BitmapFont::textWidth(const std::string& text) const {
    // With a spaceWidth of 4 the stops are 28 apart, so a tab at x = 30 adds 28 - 2 = 26 and lands
    // on 56.
    int tab = 7 * spaceWidth;
    int x = 0;
    for (char ch : text) {
        if (ch == '\t')
            x += tab > 0 ? tab - x % tab : 0;
        else
            x += charWidth(static_cast<signed char>(ch));
    }
    return x;
}

std::vector<uint8_t> encodeGlyphMask(const FontGlyph& glyph) {
    std::vector<uint8_t> bytes;
    size_t end = glyph.coverage.size();
    while (end > 0 && glyph.coverage[end - 1] == 0) --end;
    for (size_t i = 0; i < end;) {
        uint8_t value = glyph.coverage[i];
        size_t run = 1;
        while (run < 16 && i + run < end && glyph.coverage[i + run] == value) ++run;
        // A run of 16 wraps to a nibble of 0: twenty pixels of coverage 15 become 0F 4F.
        bytes.push_back(uint8_t(((run & 15) << 4) | value));
        i += run;
    }
    // An empty mask would have length 0, which encodeFontFile writes for a character without a
    // glyph.
    if (bytes.empty()) bytes.push_back(0x10);
    return bytes;
}

std::vector<uint8_t> encodeFontFile(const BitmapFont& font) {
    // Masks are collected apart because their total length has to come before them.
    std::vector<uint8_t> out, masks;
    appendCompactNumber(out, uint32_t(font.spaceWidth));
    appendCompactNumber(out, uint32_t(font.height));
    appendCompactNumber(out, uint32_t(font.baseline));
    appendCompactNumber(out, uint32_t(font.firstChar));
    appendCompactNumber(out, uint32_t(font.lastChar));
    for (const FontGlyph& glyph : font.glyphs) {
        if (glyph.width == 0) {
            appendCompactNumber(out, 0);
            continue;
        }
        std::vector<uint8_t> mask = encodeGlyphMask(glyph);
        appendCompactNumber(out, uint32_t(mask.size()));
        appendCompactNumber(out, uint32_t(glyph.width));
        masks.insert(masks.end(), mask.begin(), mask.end());
    }
    appendCompactNumber(out, uint32_t(masks.size()));
    out.insert(out.end(), masks.begin(), masks.end());
    return out;
}
