/*
 * Checks the bitmap fonts from single glyph masks up to the built font files. A font goes from
 * rasterizeFont through encodeFontFile to bytes, which readFont splits into fields and decodeMask
 * unpacks into pixels; the result is then compared with FreeType's own rendering. The encoder is
 * also tried on hand-written masks and the text measuring on a font made up of bare widths. The
 * built files take the same two decoding steps, but are held only to limits on their size and
 * character range.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/tools/ArchiveReference.h"
#include "tools/content/FontRasterizer.h"
#include "tools/formats/BitmapFont.h"

namespace {

const char* const kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A font file read back as the game reads it.
struct ReadFont {
    // `reserved` carries the baseline row. The three vectors run in parallel, indexed by character
    // code minus `first`.
    uint32_t spaceWidth = 0, height = 0, reserved = 0, first = 0, last = 0;
    std::vector<uint32_t> lengths, widths;
    std::vector<std::vector<uint8_t>> masks;
};

// Layout: five header numbers, a length and width per character, the total of the mask bytes, then
// the masks end to end. Returns false unless the data ends exactly with the last mask.
bool readFont(const std::vector<uint8_t>& d, ReadFont& f) {
    size_t pos = 0;
    using archive_reference::number;
    if (!number(d, pos, f.spaceWidth) || !number(d, pos, f.height) || !number(d, pos, f.reserved) ||
        !number(d, pos, f.first) || !number(d, pos, f.last) || f.last < f.first || f.last > 255)
        return false;
    for (uint32_t c = f.first; c <= f.last; ++c) {
        uint32_t length = 0, width = 0;
        // A character of length 0 has no width number in the file, so reading one would shift
        // everything after it. It still gets a width of 0 to keep the vectors parallel.
        if (!number(d, pos, length) || (length && !number(d, pos, width))) return false;
        f.lengths.push_back(length);
        f.widths.push_back(width);
    }
    uint32_t total = 0;
    if (!number(d, pos, total) || pos + total != d.size()) return false;
    for (uint32_t length : f.lengths) {
        f.masks.emplace_back(d.begin() + long(pos), d.begin() + long(pos + length));
        pos += length;
    }
    return pos == d.size();
}

// The coverage raster of a mask, `width` columns, as many rows as the runs reach.
std::vector<int> decodeMask(const std::vector<uint8_t>& mask, int width, int& rows) {
    std::vector<int> pixels;
    for (uint8_t b : mask) {
        // The high four bits are the run length, with 0 standing for 16, and the low four the
        // coverage. 0x0F is sixteen pixels of 15, 0x4F four more.
        int run = (b >> 4) ? (b >> 4) : 16;
        for (int k = 0; k < run; ++k) pixels.push_back(b & 15);
    }
    // Rounds up, since the last row may be cut short: 0x17 0x40 0x13 gives 6 pixels, at width 4
    // two rows, and the resize fills the last two with 0.
    rows = width ? int((pixels.size() + size_t(width) - 1) / size_t(width)) : 0;
    pixels.resize(size_t(rows) * size_t(width), 0);
    return pixels;
}

// Runs cross row ends, and blank pixels at the end are left out, yet a wholly blank glyph keeps
// one run (0x10) so that its length isn't 0.
TEST(BitmapFont, MasksAreRunsOfUpToSixteen) {
    struct Case {
        int width;
        std::vector<uint8_t> coverage, bytes;
    } cases[] = {
        {3, {0, 0, 0, 15, 15, 15}, {0x30, 0x3F}},
        {5, std::vector<uint8_t>(20, 15), {0x0F, 0x4F}},
        {4, {7, 0, 0, 0, 0, 3, 0, 0}, {0x17, 0x40, 0x13}},
        {2, {0, 0, 0, 0}, {0x10}},
    };
    for (const Case& c : cases) {
        FontGlyph glyph{c.width, int(c.coverage.size()) / c.width, c.coverage};
        EXPECT_EQ(encodeGlyphMask(glyph), c.bytes);
        int rows = 0;
        std::vector<int> back = decodeMask(c.bytes, c.width, rows);
        // The decoded raster can have fewer rows than the glyph; what it lacks must have been
        // blank.
        for (size_t i = 0; i < c.coverage.size(); ++i)
            EXPECT_EQ(i < back.size() ? back[i] : 0, c.coverage[i]);
    }
}

TEST(BitmapFont, TextWidthsAndTabStops) {
    BitmapFont font;
    font.spaceWidth = 3;
    font.glyphs.assign(94, FontGlyph{});
    font.glyphs['A' - 33].width = 5;
    font.glyphs[':' - 33].width = 2;
    EXPECT_EQ(font.textWidth("A A"), 13);
    EXPECT_EQ(font.textWidth("\t"), 21);
    // A and the colon take 7, the tab moves on to the stop at 21, and the last A adds 5.
    EXPECT_EQ(font.textWidth("A:\tA"), 26);
    EXPECT_EQ(font.textWidth("AAAA:\tA"), 42 + 5); // 22 wide: the next stop is 42
    EXPECT_EQ(font.charWidth(200), 0);
}

// Every glyph's mask is FreeType's rendering of the same character, quantised
// to 4 bits, with its baseline on the baseline row and a free column on the right.
TEST(FontRasterizer, MasksMatchFreeType) {
    FontRasterOptions options;
    options.fontPath = kBoldFont;
    options.pixelSize = 8;
    options.lineHeight = 10;
    BitmapFont font;
    FontRasterReport report;
    std::string error;
    ASSERT_TRUE(rasterizeFont(options, font, report, error)) << error;
    ReadFont read;
    ASSERT_TRUE(readFont(encodeFontFile(font), read));
    EXPECT_EQ(read.first, 33u);
    EXPECT_EQ(read.last, 126u);
    EXPECT_EQ(read.height, 10u);
    EXPECT_EQ(int(read.reserved), font.baseline);

    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kBoldFont, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 8);
    for (int c = 33; c <= 126; ++c) {
        SCOPED_TRACE(std::string(1, char(c)));
        size_t i = size_t(c - 33);
        ASSERT_GT(read.lengths[i], 0u);
        int width = int(read.widths[i]), rows = 0;
        std::vector<int> mask = decodeMask(read.masks[i], width, rows);
        ASSERT_LE(rows, 10);
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER | fontLoadFlags(options)), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // bitmap_top counts rows upwards from the baseline, so with the baseline at row 8 and a
        // bitmap_top of 6 the bitmap starts at row 2.
        int top = int(read.reserved) - face->glyph->bitmap_top;
        // Leftmost inked column on both sides fixes the horizontal placement.
        int maskLeft = width, bitmapLeft = int(bitmap.width), maskRight = -1;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                if (mask[size_t(y * width + x)]) {
                    maskLeft = std::min(maskLeft, x);
                    maskRight = std::max(maskRight, x);
                }
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                if (bitmap.buffer[y * unsigned(bitmap.pitch) + x] * 15 + 127 >= 255)
                    bitmapLeft = std::min(bitmapLeft, int(x));
        ASSERT_GE(maskRight, 0);
        EXPECT_LE(maskRight, width - 2) << "no free column for the shadow";
        // Only the horizontal offset is fitted; a glyph on the wrong row still fails.
        int shift = maskLeft - bitmapLeft;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < width; ++x) {
                int bx = x - shift, by = y - top;
                int level = bx >= 0 && by >= 0 && bx < int(bitmap.width) && by < int(bitmap.rows)
                                ? bitmap.buffer[by * bitmap.pitch + bx]
                                : 0;
                int got = y < rows ? mask[size_t(y * width + x)] : 0;
                // Brings both scales to 0..3825 and allows about half a level. Grey 100 gives
                // 1500: level 6 (1530) passes, level 5 (1275) doesn't.
                ASSERT_LE(std::abs(got * 255 - level * 15), 255 / 2 + 1) << "at " << x << "," << y;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(FontRasterizer, BuiltFontsFitTheGame) {
    struct Want {
        const char* file;
        uint32_t height;
    } wants[] = {{"f10.bin", 10}, {"f13.bin", 13}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.file);
        std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + w.file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ReadFont font;
        ASSERT_TRUE(readFont(bytes, font));
        EXPECT_EQ(font.height, w.height);
        EXPECT_EQ(font.first, 33u);
        EXPECT_EQ(font.last, 126u);
        EXPECT_GT(font.spaceWidth, 0u);
        EXPECT_LT(font.reserved, font.height);
        for (size_t i = 0; i < font.lengths.size(); ++i) {
            EXPECT_GT(font.lengths[i], 0u) << char(33 + i);
            int rows = 0;
            decodeMask(font.masks[i], int(font.widths[i]), rows);
            EXPECT_LE(uint32_t(rows), font.height) << char(33 + i);
        }
        // Equal digit widths keep a number's width the same while its digits change.
        for (int d = '1'; d <= '9'; ++d) EXPECT_EQ(font.widths[size_t(d - 33)], font.widths['0' - 33]);
    }
}

} // namespace
