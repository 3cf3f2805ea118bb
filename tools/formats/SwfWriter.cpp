/*
 * Encodes shapes and tags into the SWF byte layout and joins them into a file. Records built with
 * the factory functions become bits in encodeSwfShape, whose result serves as a tag body for
 * SwfFile::addTag; that puts a header in front and appends both to m_tags. finish writes the file
 * header, adds the collected tags and then fills in the length, which is known only at that point.
 * Field widths are worked out before the values are written, since a reader needs the width first.
 */
#include "tools/formats/SwfWriter.h"

#include <algorithm>

SwfShapeRecord SwfShapeRecord::moveTo(int32_t x, int32_t y, int fill0, int fill1) {
    SwfShapeRecord r;
    r.kind = StyleChange;
    r.hasMove = true;
    r.moveX = x;
    r.moveY = y;
    r.fill0 = fill0;
    r.fill1 = fill1;
    return r;
}

SwfShapeRecord SwfShapeRecord::line(int32_t dx, int32_t dy) {
    SwfShapeRecord r;
    r.kind = StraightEdge;
    r.dx = dx;
    r.dy = dy;
    return r;
}

SwfShapeRecord SwfShapeRecord::curve(int32_t controlDx, int32_t controlDy, int32_t anchorDx,
                                     int32_t anchorDy) {
    SwfShapeRecord r;
    r.kind = CurvedEdge;
    r.dx = controlDx;
    r.dy = controlDy;
    r.anchorDx = anchorDx;
    r.anchorDy = anchorDy;
    return r;
}

// One width n serves all four fields, and it is stored in 5 bits, so a coordinate must fit 31
// signed bits. With 0, 11000, 0 and 8000 the widest is 11000: 14 bits and a sign, so n = 15.
void writeSwfRect(SwfBitWriter& out, const SwfRect& rect) {
    int n = std::max({SwfBitWriter::signedBitCount(rect.xMin), SwfBitWriter::signedBitCount(rect.xMax),
                      SwfBitWriter::signedBitCount(rect.yMin), SwfBitWriter::signedBitCount(rect.yMax)});
    out.align();
    out.writeBits(n, 5);
    out.writeSignedBits(rect.xMin, n);
    out.writeSignedBits(rect.xMax, n);
    out.writeSignedBits(rect.yMin, n);
    out.writeSignedBits(rect.yMax, n);
    out.align();
}

// A short length of 63 is the mark for the long form, so a body of exactly 63 bytes already needs
// the UI32. Code 22 with 10 bytes gives 22 * 64 + 10 = 1418.
void writeSwfTagHeader(SwfBitWriter& out, int code, uint32_t length) {
    if (length < 63) {
        out.writeUI16((code << 6) | length);
    } else {
        out.writeUI16((code << 6) | 63);
        out.writeUI32(length);
    }
}

static void writeStyleCount(SwfBitWriter& out, size_t count) {
    if (count < 255) {
        out.writeUI8(count);
    } else {
        out.writeUI8(255);
        out.writeUI16(count);
    }
}

void writeSwfFillStyles(SwfBitWriter& out, const std::vector<uint32_t>& colours, int version) {
    writeStyleCount(out, colours.size());
    for (uint32_t colour : colours) {
        out.writeUI8(0x00); // solid fill
        out.writeUI8((colour >> 16) & 0xFF);
        out.writeUI8((colour >> 8) & 0xFF);
        out.writeUI8(colour & 0xFF);
        if (version >= 3) {
            uint32_t alpha = colour >> 24;
            out.writeUI8(alpha == 0 ? 0xFF : alpha);
        }
    }
}

static int maxSignedBits(std::initializer_list<int32_t> values) {
    int n = 1;
    for (int32_t v : values) n = std::max(n, SwfBitWriter::signedBitCount(v));
    return n;
}

// Records follow one another bit by bit with no padding between them. fillBits must be the width
// encodeSwfShape wrote ahead of the records, or a reader loses its place.
static void writeRecord(SwfBitWriter& out, const SwfShapeRecord& r, int fillBits) {
    switch (r.kind) {
    case SwfShapeRecord::StyleChange: {
        // The flags tell a reader which fields follow, so the writes below must keep the order
        // move, fill 0, fill 1. A fill of 0 still sets its flag, as it selects "no fill"; only a
        // negative one is left out.
        uint32_t flags = (r.hasMove ? 1 : 0) | (r.fill0 >= 0 ? 2 : 0) | (r.fill1 >= 0 ? 4 : 0);
        if (flags == 0) return; // would read as the end record
        out.writeBits(0, 1);
        out.writeBits(flags, 5);
        if (r.hasMove) {
            int n = maxSignedBits({r.moveX, r.moveY});
            out.writeBits(n, 5);
            out.writeSignedBits(r.moveX, n);
            out.writeSignedBits(r.moveY, n);
        }
        if (r.fill0 >= 0) out.writeBits(r.fill0, fillBits);
        if (r.fill1 >= 0) out.writeBits(r.fill1, fillBits);
        return;
    }
    case SwfShapeRecord::StraightEdge: {
        if (r.dx == 0 && r.dy == 0) return;
        // The 4-bit field holds n - 2, so n runs from 2 to 17 and a delta must lie within -65536
        // to 65535. A line of (100, 0) needs 8 bits and stores 6.
        int n = std::max(2, maxSignedBits({r.dx, r.dy}));
        out.writeBits(1, 1);
        out.writeBits(1, 1);
        out.writeBits(n - 2, 4);
        if (r.dx != 0 && r.dy != 0) {
            out.writeBits(1, 1); // general line
            out.writeSignedBits(r.dx, n);
            out.writeSignedBits(r.dy, n);
        } else if (r.dx == 0) {
            out.writeBits(0, 1);
            out.writeBits(1, 1); // vertical
            out.writeSignedBits(r.dy, n);
        } else {
            out.writeBits(0, 1);
            out.writeBits(0, 1); // horizontal
            out.writeSignedBits(r.dx, n);
        }
        return;
    }
    case SwfShapeRecord::CurvedEdge: {
        if (r.dx == 0 && r.dy == 0 && r.anchorDx == 0 && r.anchorDy == 0) return;
        int n = std::max(2, maxSignedBits({r.dx, r.dy, r.anchorDx, r.anchorDy}));
        out.writeBits(1, 1);
        out.writeBits(0, 1);
        out.writeBits(n - 2, 4);
        out.writeSignedBits(r.dx, n);
        out.writeSignedBits(r.dy, n);
        out.writeSignedBits(r.anchorDx, n);
        out.writeSignedBits(r.anchorDy, n);
        return;
    }
    }
}

std::vector<uint8_t> encodeSwfShape(const SwfShape& shape, int version) {
    SwfBitWriter out;
    out.writeUI16(shape.id);
    writeSwfRect(out, shape.bounds);
    writeSwfFillStyles(out, shape.fillColours, version);
    writeStyleCount(out, 0); // no line styles
    // Indexes run from 0 for no fill up to the colour count itself, so the count sets the width: 3
    // colours need 2 bits, 4 need 3. The result must fit the 4-bit field written next.
    int fillBits = SwfBitWriter::unsignedBitCount(shape.fillColours.size());
    out.writeBits(fillBits, 4);
    out.writeBits(0, 4);
    for (const SwfShapeRecord& r : shape.records) writeRecord(out, r, fillBits);
    out.writeBits(0, 6); // end record
    return out.bytes();
}

int swfShapeTagCode(int version) {
    return version >= 3 ? SwfTagDefineShape3 : version == 2 ? SwfTagDefineShape2 : SwfTagDefineShape;
}

SwfFile::SwfFile(int version, const SwfRect& frame, uint16_t frameRate8_8, uint16_t frameCount)
    : m_version(version), m_frame(frame), m_frameRate(frameRate8_8), m_frameCount(frameCount) {}

void SwfFile::addTag(int code, const std::vector<uint8_t>& body) {
    SwfBitWriter out;
    writeSwfTagHeader(out, code, body.size());
    out.writeBytes(body);
    m_tags.insert(m_tags.end(), out.bytes().begin(), out.bytes().end());
}

std::vector<uint8_t> SwfFile::finish() const {
    SwfBitWriter head;
    head.writeUI8('F');
    head.writeUI8('W');
    head.writeUI8('S');
    head.writeUI8(m_version);
    head.writeUI32(0); // length, patched below
    writeSwfRect(head, m_frame);
    head.writeUI16(m_frameRate);
    head.writeUI16(m_frameCount);
    std::vector<uint8_t> file = head.bytes();
    file.insert(file.end(), m_tags.begin(), m_tags.end());
    // The length covers the whole file, header included, and sits little-endian in bytes 4 to 7,
    // behind the signature and version. A length of 300 is stored as 2C 01 00 00.
    uint32_t length = file.size();
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return file;
}
