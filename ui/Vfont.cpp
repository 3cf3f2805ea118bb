/*
 * Loads a bitmap font from a stream of compact numbers and paints its characters into an array of
 * 32-bit pixels. A load takes the metrics first, then one record per character, then the
 * run-length masks. Measuring and drawing both look a character up through glyphIndex, so apart
 * from the space, a code outside the tables has no width and leaves no pixels. Damage is reported
 * once per load, and the load still returns 1 with what was read.
 */
#include "ui/Vfont.h"

#include <cstdio>

#include "media/CompactNumber.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {
// Character codes run from -128 to 127; a table for more than that is not a font.
constexpr int32_t kMaxGlyphs = 256;

// Moves d towards c by v sixteenths: d = 100, c = 200, v = 8 gives 150. Even v = 15 stops short of
// c, so drawChar writes full coverage directly.
inline int32_t blendChannel(int32_t d, int32_t c, int32_t v) {
    return d + (((c - d) * v) >> 4);
}
} // namespace

int32_t Vfont::glyphIndex(int32_t c) const {
    if (c < firstChar || c > lastChar || !glyphWidth.data) return -1;
    int32_t i = c - firstChar;
    // load keeps firstChar and lastChar even when it rejects their range and makes empty tables,
    // so the table length has to be tested too.
    return i < glyphWidth.length ? i : -1;
}

int32_t Vfont::charWidth(int32_t c) {
    if (c == ' ') return spaceWidth;
    int32_t i = glyphIndex(c);
    return i < 0 ? 0 : glyphWidth[i];
}

int32_t Vfont::lineHeight() {
    return height;
}

int32_t Vfont::tabAdvance(int32_t x) {
    return tabWidth <= 0 ? 0 : tabWidth - x % tabWidth;
}

int32_t Vfont::textWidth(const String* s) {
    int32_t width = 0;
    if (!s || !s->text) return 0;
    // Bytes above 127 become negative codes, 0xE9 being -23, to match the font's signed range.
    for (const char* p = s->text; *p; ++p) {
        if (*p == '\t')
            width += tabAdvance(width);
        else
            width += charWidth(static_cast<signed char>(*p));
    }
    return width;
}

int32_t Vfont::readByte() {
    int32_t b = stream ? stream->readByte() : -1;
    // Stays set until the next load, so load can test once after a whole table.
    if (b < 0) m_ended = true;
    return b;
}

int32_t Vfont::readNumber() {
    // A number cut short by the end of the file keeps the groups that came.
    bool complete = false;
    return readCompactNumber([this] { return readByte(); }, complete);
}

int32_t Vfont::load(const String* name) {
    return name ? load(name->text) : 0;
}

void Vfont::damaged(const char* name, const char* what) {
    if (m_reportedDamage) return;
    m_reportedDamage = true;
    reportDataFile(name, what);
}

int32_t Vfont::load(const char* name) {
    m_ended = false;
    m_reportedDamage = false;
    stream = openDataStream(name);
    if (!stream) return 0;

    spaceWidth = readNumber();
    tabWidth = 7 * spaceWidth;
    height = readNumber();
    reservedMetric = readNumber();
    firstChar = readNumber();
    lastChar = readNumber();
    int32_t count = lastChar - firstChar + 1;
    char what[96];
    if (count < 0 || count > kMaxGlyphs) {
        std::snprintf(what, sizeof what, "not a font: characters %d to %d", firstChar, lastChar);
        damaged(name, what);
        count = 0; // no glyphs at all
    }
    // The extra entry lets glyph i end at glyphStart[i + 1], even for the last one. Mask lengths
    // 5, 0, 3 give 0, 5, 5, 8; the equal pair is a glyph without a mask.
    glyphStart = IntArray::create(count + 1);
    glyphWidth = ShortArray::create(count);
    if (glyphStart.unallocated() || glyphWidth.unallocated()) return withoutGlyphs();
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        glyphStart[i] = sum;
        int32_t length = readNumber();
        if (length < 0) length = 0; // the file ended: the rest have no masks
        // The width is in the file only after a non-zero length; reading it regardless would put
        // every later number out of step.
        if (length != 0) glyphWidth[i] = static_cast<int16_t>(readNumber());
        sum += length;
    }
    glyphStart[count] = sum;
    if (m_ended) damaged(name, "cut short in its glyph table");

    int32_t total = readNumber();
    // Never believe a mask length beyond what the file still holds.
    int64_t left = stream->bytesLeft();
    if (total > left) {
        std::snprintf(what, sizeof what, "cut short: its masks take %d bytes, %lld are there", total,
                      static_cast<long long>(left));
        damaged(name, what);
        total = static_cast<int32_t>(left);
    } else if (total != sum) {
        // Only reported, since drawChar cuts each glyph's end to the loaded data.
        std::snprintf(what, sizeof what, "its glyph table gives %d bytes of masks, the file %d", sum, total);
        damaged(name, what);
    }
    glyphData = ByteArray::create(total > 0 ? total : 0);
    if (glyphData.unallocated()) glyphData.reset(); // widths without masks: text takes its room, blank
    int32_t got = 0;
    while (got < glyphData.length) {
        int32_t r = stream->read(glyphData, got, glyphData.length - got);
        if (r <= 0) break; // ended early: keep what came
        got += r;
    }
    stream->close();
    stream = nullptr;
    return 1;
}

// Still counts as a successful load: the metrics already read stay in use.
int32_t Vfont::withoutGlyphs() {
    glyphStart.reset();
    glyphWidth.reset();
    glyphData.reset();
    stream->close();
    stream = nullptr;
    return 1;
}

void Vfont::drawChar(int32_t c, const IntArray& frame, int32_t stride, int32_t frameHeight, int32_t x0,
                     int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y, int32_t colour,
                     int32_t alpha) {
    int32_t i = glyphIndex(c);
    if (i < 0 || !glyphData.data || !frame.data) return;
    int32_t w = glyphWidth[i];
    int32_t start = glyphStart[i];
    int32_t end = glyphStart[i + 1];
    if (end > glyphData.length) end = glyphData.length; // masks said to run past the data
    // A zero width must not get past here: the wrapping loop below subtracts w until col is back
    // inside the row.
    if (w <= 0 || start < 0 || start >= end) return;

    // Clip to the frame as well as to the rectangle, whatever the caller passes.
    int32_t rows = stride > 0 ? frame.length / stride : 0;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > stride) x1 = stride;
    if (y1 > rows) y1 = rows;

    const int32_t left = x >> 15;
    const int32_t rightEnd = left + w;
    int32_t col = left;
    int32_t row = y >> 15;
    const auto colourBits = static_cast<uint32_t>(colour);
    for (int32_t k = start; k < end; ++k) {
        int32_t byte = glyphData[k];
        int32_t n = byte >> 4;
        if (n == 0) n = 16;
        int32_t v = byte & 15;
        if (alpha != 0x8000) v = (v * alpha) >> 15;
        if (v == 0) {
            col += n;
            // An empty run can span several rows: with w = 5, a run of 16 from the left edge ends
            // 3 rows down, in column 1.
            while (col >= rightEnd) {
                col -= w;
                row += 1;
            }
            continue;
        }
        for (int32_t p = 0; p < n; ++p) {
            if (col >= x0 && col < x1 && row >= y0 && row < y1) {
                uint32_t& d = reinterpret_cast<uint32_t&>(frame.data[row * stride + col]);
                if (v == 15) {
                    d = colourBits;
                } else if (v == 7) {
                    // Averages all three channels at once; the mask drops the bit each channel
                    // would receive from its neighbour.
                    d = ((d >> 1) & 0x7F7F7Fu) + ((colourBits >> 1) & 0x7F7F7Fu);
                } else {
                    int32_t r = blendChannel((d >> 16) & 0xFF, (colourBits >> 16) & 0xFF, v);
                    int32_t g = blendChannel((d >> 8) & 0xFF, (colourBits >> 8) & 0xFF, v);
                    int32_t b = blendChannel(d & 0xFF, colourBits & 0xFF, v);
                    d = static_cast<uint32_t>((r << 16) | (g << 8) | b);
                }
                if (alpha == 0x8000 && col < x1 - 1 && row < y1 - 1) {
                    uint32_t& s = reinterpret_cast<uint32_t&>(frame.data[(row + 1) * stride + col + 1]);
                    // Darkens the pixel below and to the right, to a half under strong coverage
                    // and about three quarters under weak. Where that pixel belongs to the mask it
                    // comes later in the runs, so the glyph is painted over its own shadow.
                    s = v > 7 ? ((s >> 1) & 0x7F7F7Fu) : ((s & 0xFFFFFFu) - ((s >> 2) & 0x3F3F3Fu));
                }
            }
            col += 1;
            if (col == rightEnd) {
                col = left;
                row += 1;
            }
        }
    }
}
