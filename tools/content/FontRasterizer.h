#pragma once
#include <string>

#include "tools/formats/BitmapFont.h"

// Makes a BitmapFont from a TrueType font with FreeType: outlines hinted as chosen
// (fontLoadFlags), rendered anti-aliased (FT_RENDER_MODE_NORMAL), coverage
// round(level × 15 / 255). Light hinting (vertical only) is the default: at 8 to 11
// pixels the font's own full hinting squeezes the x-height so far that a colon
// becomes one bar.
//
// Placement: every mask starts at the top of the line box; a glyph's baseline lies
// on row `baseline`; rows outside the line box are cut off (and counted). Columns:
// the ink starts at max(0, left bearing); width = max(advance, ink end + 1), so one
// empty column is left for the drop shadow. Digits are widened to the widest digit
// with their ink centred, so numbers do not shift as they change.

struct FontRasterOptions {
    std::string fontPath;
    int pixelSize = 10;   // FreeType pixel size (em)
    int lineHeight = 0;   // 0: ascender - descender of the scaled face
    int baseline = -1;    // -1: lineHeight - descender
    int spaceWidth = -1;  // -1: the space's own advance
    int emboldenPx64 = 0; // synthetic emboldening strength in 1/64 pixel, 0 = none
    enum class Hinting { light, full, none } hinting = Hinting::light;
};

// The FT_Load_* flags used for every glyph (without FT_LOAD_RENDER).
int fontLoadFlags(const FontRasterOptions& options);

struct FontRasterReport {
    int clippedGlyphs = 0; // glyphs with rows cut off above or below the line box
    std::string clippedList;
};

bool rasterizeFont(const FontRasterOptions& options, BitmapFont& font, FontRasterReport& report,
                   std::string& error);
