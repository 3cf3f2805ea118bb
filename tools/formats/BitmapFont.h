#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The game's bitmap font and its file:
//   space width, line height, reserved metric (the baseline row), first and last
//   character code (compact numbers); per code {mask length, and when not 0 the
//   glyph width}; the total mask length; the masks back to back.
// A glyph mask is a raster of `width` columns read row by row from the line top;
// each byte is a run: high nibble the length 1-16 (16 written as 0), low nibble the
// coverage 0-15. Rows after the last run are empty.

struct FontGlyph {
    int width = 0;                 // advance = mask width, in pixels
    int rows = 0;                  // rows of coverage held (from the line top)
    std::vector<uint8_t> coverage; // width x rows values 0-15, row-major
};

struct BitmapFont {
    int spaceWidth = 0;
    int height = 0;   // line height
    int baseline = 0; // row of the baseline, stored as the reserved metric
    int firstChar = 33;
    int lastChar = 126;
    std::vector<FontGlyph> glyphs; // lastChar - firstChar + 1

    // Advance of one character: spaceWidth for ' ', 0 outside first..last.
    int charWidth(int c) const;
    // Width of a line of text, a tab advancing to the next multiple of 7 × spaceWidth
    // (a whole stop when already on one).
    int textWidth(const std::string& text) const;
};

// The run-length bytes of a glyph: runs up to the last covered pixel; a glyph
// without coverage is one empty run.
std::vector<uint8_t> encodeGlyphMask(const FontGlyph& glyph);

// The font file's bytes.
std::vector<uint8_t> encodeFontFile(const BitmapFont& font);
