#pragma once

#include <cstdint>
#include <vector>

#include "tools/formats/SwfBitWriter.h"

// SWF tag codes the tools write.
enum SwfTagCode : int {
    SwfTagEnd = 0,
    SwfTagShowFrame = 1,
    SwfTagDefineShape = 2,
    SwfTagSetBackgroundColor = 9,
    SwfTagDefineShape2 = 22,
    SwfTagPlaceObject2 = 26,
    SwfTagDefineShape3 = 32,
};

// A rectangle in twips.
struct SwfRect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// One shape record. A style change may move the pen (to an absolute position measured from
// the shape's origin) and select fill styles 0 and 1 (indexes into the shape's fill array,
// 0 = no fill). Edges are deltas in twips from the pen; a curve has its control point
// relative to the pen and its anchor relative to the control point.
struct SwfShapeRecord {
    enum Kind { StyleChange, StraightEdge, CurvedEdge } kind = StyleChange;
    bool hasMove = false;
    int32_t moveX = 0, moveY = 0;
    int fill0 = -1, fill1 = -1; // -1: left unchanged
    int32_t dx = 0, dy = 0;     // straight delta, or the curve's control delta
    int32_t anchorDx = 0, anchorDy = 0;

    static SwfShapeRecord moveTo(int32_t x, int32_t y, int fill0, int fill1);
    static SwfShapeRecord line(int32_t dx, int32_t dy);
    static SwfShapeRecord curve(int32_t controlDx, int32_t controlDy, int32_t anchorDx, int32_t anchorDy);
};

// A shape with solid fills only (colours 0x00RRGGBB, or 0xAARRGGBB for version 3) and no line
// styles: what the ground drawing is made of.
struct SwfShape {
    uint16_t id = 1;
    SwfRect bounds;
    std::vector<uint32_t> fillColours; // fill style i + 1 is fillColours[i]
    std::vector<SwfShapeRecord> records;
};

// Writes a RECT: align, UB(5) field width, then the four SB fields.
void writeSwfRect(SwfBitWriter& out, const SwfRect& rect);

// Writes a tag header: the short form (code << 6 | length) for lengths below 63, otherwise
// the code with length 63 followed by a UI32 length.
void writeSwfTagHeader(SwfBitWriter& out, int code, uint32_t length);

// Writes a fill style array: a UI8 count (255 and a UI16 for counts of 255 or more), then one
// solid fill style per colour, RGB for shape versions 1 and 2, RGBA (alpha from bits 24-31,
// 0 read as opaque) for version 3.
void writeSwfFillStyles(SwfBitWriter& out, const std::vector<uint32_t>& colours, int version);

// The body of a DefineShape tag of the given version (1, 2 or 3): id, bounds, fill styles,
// an empty line style array, the index widths, the records and the end record, byte-aligned.
// Edges use the narrowest field width that holds their deltas and the vertical or
// horizontal form when one delta is 0; records with both deltas 0 are left out.
std::vector<uint8_t> encodeSwfShape(const SwfShape& shape, int version);

// The tag code of DefineShape version 1, 2 or 3.
int swfShapeTagCode(int version);

// Assembles an uncompressed SWF file ("FWS").
class SwfFile {
public:
    SwfFile(int version, const SwfRect& frame, uint16_t frameRate8_8, uint16_t frameCount);

    void addTag(int code, const std::vector<uint8_t>& body);
    // The whole file with its length field filled in. Appends no tags: callers end their
    // frames with ShowFrame and the file with End themselves.
    std::vector<uint8_t> finish() const;

private:
    int m_version;
    SwfRect m_frame;
    uint16_t m_frameRate;
    uint16_t m_frameCount;
    std::vector<uint8_t> m_tags;
};
