/*
 * Turns the printable ASCII characters 33 to 126 of a scalable font into the 4-bit coverage masks
 * of a BitmapFont. All glyphs are rendered first and placed afterwards, because the common digit
 * width is known only once the ten digits have been measured. The space gets no mask; it is
 * rendered only for its advance. FreeType reuses the glyph slot on the next load, so each raster
 * is copied out before another character is loaded. On failure the font may already hold new
 * metrics, so callers must go by the return value.
 */
#include "tools/content/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>

namespace {

// An 8-bit coverage raster of a rendered glyph with its bearings.
struct Rendered {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> levels;
};

// Loads, optionally thickens, renders and copies one character. The order matters: emboldening
// works on the outline, which rendering replaces with a bitmap, and the advance grows by the same
// strength so that thicker ink keeps its spacing.
bool renderGlyph(FT_Face face, int code, int flags, int embolden, Rendered& out, std::string& error) {
    if (FT_Load_Char(face, FT_ULong(code), flags)) {
        error = "FreeType cannot load character " + std::to_string(code);
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Embolden(&slot->outline, embolden);
        slot->advance.x += embolden;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) {
        error = "FreeType cannot render character " + std::to_string(code);
        return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = int(bitmap.width);
    out.rows = int(bitmap.rows);
    // The advance is in 1/64 pixel; adding 32 rounds it to the nearest pixel, so 416 (6.5 pixels)
    // becomes 7.
    out.advance = int((slot->advance.x + 32) >> 6);
    out.levels.assign(size_t(out.width) * size_t(out.rows), 0);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.width; ++x)
            out.levels[size_t(y) * size_t(out.width) + size_t(x)] = bitmap.buffer[y * bitmap.pitch + x];
    return true;
}

} // namespace

int fontLoadFlags(const FontRasterOptions& options) {
    switch (options.hinting) {
    case FontRasterOptions::Hinting::full:
        return FT_LOAD_DEFAULT;
    case FontRasterOptions::Hinting::none:
        return FT_LOAD_NO_HINTING;
    default:
        return FT_LOAD_TARGET_LIGHT;
    }
}

bool rasterizeFont(const FontRasterOptions& options, BitmapFont& font, FontRasterReport& report,
                   std::string& error) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType does not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, options.fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        error = "cannot open font " + options.fontPath;
        return false;
    }
    bool ok = true;
    // The body runs once; break leads to the common release of face and library below.
    do {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(options.pixelSize))) {
            error = "font cannot be set to " + std::to_string(options.pixelSize) + " pixels";
            ok = false;
            break;
        }
        // Both distances are rounded up so that a partly used row still counts: 592 / 64 = 9.25
        // pixels gives 10. FreeType's descender is negative below the baseline, hence the sign
        // change.
        int ascender = int((face->size->metrics.ascender + 63) >> 6);
        int descender = int((-face->size->metrics.descender + 63) >> 6);
        font.height = options.lineHeight > 0 ? options.lineHeight : ascender + descender;
        font.baseline = options.baseline >= 0 ? options.baseline : font.height - descender;
        font.firstChar = 33;
        font.lastChar = 126;
        report = FontRasterReport{};

        std::vector<Rendered> rendered(size_t(font.lastChar - font.firstChar + 1));
        for (int c = font.firstChar; c <= font.lastChar && ok; ++c)
            ok = renderGlyph(face, c, fontLoadFlags(options), options.emboldenPx64,
                             rendered[size_t(c - font.firstChar)], error);
        Rendered space;
        if (ok) ok = renderGlyph(face, ' ', fontLoadFlags(options), options.emboldenPx64, space, error);
        if (!ok) break;
        font.spaceWidth = options.spaceWidth >= 0 ? options.spaceWidth : space.advance;

        // Ink that begins left of the pen is moved to column 0, since a mask has no negative
        // columns.
        auto inkStart = [](const Rendered& r) { return std::max(0, r.left); };
        auto naturalWidth = [&](const Rendered& r) { return std::max(r.advance, inkStart(r) + r.width + 1); };
        int digitWidth = 0;
        for (int c = '0'; c <= '9'; ++c)
            digitWidth = std::max(digitWidth, naturalWidth(rendered[size_t(c - font.firstChar)]));

        font.glyphs.assign(rendered.size(), FontGlyph{});
        for (int c = font.firstChar; c <= font.lastChar; ++c) {
            const Rendered& r = rendered[size_t(c - font.firstChar)];
            FontGlyph& glyph = font.glyphs[size_t(c - font.firstChar)];
            int width = naturalWidth(r);
            int column = inkStart(r);
            if (c >= '0' && c <= '9') {
                // A digit 6 wide in a cell of 9 moves right by (9 - 6) / 2 = 1; the odd column
                // stays on its right.
                column += (digitWidth - width) / 2;
                width = digitWidth;
            }
            int topRow = font.baseline - r.top;
            glyph.width = width;
            // Empty rows below the ink are not stored. With baseline 10, top 7 and 9 rows, topRow
            // is 3 and the mask gets 12 rows, or 11 if the line is only 11 high.
            glyph.rows = std::clamp(topRow + r.rows, 0, font.height);
            glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
            bool clipped = false;
            for (int y = 0; y < r.rows; ++y)
                for (int x = 0; x < r.width; ++x) {
                    uint8_t level = r.levels[size_t(y) * size_t(r.width) + size_t(x)];
                    if (level == 0) continue;
                    int row = topRow + y;
                    if (row < 0 || row >= glyph.rows) {
                        clipped = true;
                        continue;
                    }
                    // Adding 127 rounds to the nearest of the 16 steps: level 128 gives 2047 / 255
                    // = 8.
                    glyph.coverage[size_t(row) * size_t(width) + size_t(column + x)] =
                        uint8_t((level * 15 + 127) / 255);
                }
            if (clipped) {
                ++report.clippedGlyphs;
                report.clippedList += char(c);
            }
        }
    } while (false);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
