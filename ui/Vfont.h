#pragma once
#include <cstdint>

#include "math/V.h"
#include "runtime/CountedArray.h"
#include "runtime/InputStream.h"
#include "runtime/String.h"

// A proportional bitmap font: run-length coded 4-bit coverage masks, drawn with
// anti-aliasing and a one-pixel drop shadow.
//
// The font file is a row of compact numbers (big-endian 7-bit groups, bit 7 set
// when another byte follows): space width, line height, a reserved metric, the
// first and last character code, one record per code (mask length, and the width
// when the length is not 0), the total mask length, then the mask bytes. A mask
// is read row by row from the top-left, glyphWidth columns wide; each byte is a
// run (high nibble, 0 = 16) of one coverage (low nibble, 0 empty .. 15 full).
class Vfont : public V {
public:
    // Advance of character c (a signed 8-bit code): spaceWidth for ' ', 0 outside
    // firstChar..lastChar or for a character without a mask.
    virtual int32_t charWidth(int32_t c);
    // Draws c's mask with its top-left at (x >> 15, y >> 15) into frame (stride
    // pixels a row), only inside [x0, x1) x [y0, y1). alpha 0x8000 draws unfaded
    // with the shadow; other alphas scale the coverage and draw no shadow.
    virtual void drawChar(int32_t c, const IntArray& frame, int32_t stride, int32_t frameHeight, int32_t x0,
                          int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y, int32_t colour,
                          int32_t alpha);
    virtual int32_t lineHeight();
    // Reads the font file (relative to the program folder); 0 when it cannot be
    // opened. A file that ends early leaves the glyphs that were read, and no mask
    // data is believed beyond what the file holds. Says why the file could not be
    // opened, or the first damage found in it, once, naming the file. Without
    // memory for the glyph tables the font has no glyphs, and without memory for
    // the masks its characters keep their widths but draw nothing: text is left
    // blank, and nothing is reported (the file is not at fault).
    virtual int32_t load(const String* name);
    virtual int32_t readByte();
    virtual int32_t readNumber();
    // Sum of the advances of s's characters, each tab advancing to its next stop.
    virtual int32_t textWidth(const String* s);
    // Distance from x (pixels from the line start) to the next tab stop; a full
    // stop when x is on one; 0 for a font without a space width.
    virtual int32_t tabAdvance(int32_t x);

    int32_t load(const char* name);

    ByteArray glyphData;
    int32_t reservedMetric = 0;
    int32_t height = 0;
    int32_t lastChar = 0;
    Ref<InputStream> stream;
    int32_t firstChar = 0;
    IntArray glyphStart;
    int32_t spaceWidth = 0;
    int32_t tabWidth = 0;
    ShortArray glyphWidth;

private:
    // Index of c in the glyph tables, or -1 when the font has no mask for it.
    int32_t glyphIndex(int32_t c) const;
    // Ends a load that could not have its glyph tables: no glyphs, the file closed; 1.
    int32_t withoutGlyphs();

    // Reports the first damage of the font file `name`.
    void damaged(const char* name, const char* what);

    bool m_ended = false; // a read met the end of the file
    bool m_reportedDamage = false;
};
