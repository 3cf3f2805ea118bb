/*
 * Walks a tagged drawing file and turns its filled outlines into edges of a terrain map. load
 * resets the reader, derives scale, turn and centre from the frame, and hands over to readTags,
 * which sends shape tags to readShape and steps over the rest. All input passes through readByte,
 * so position tells where the reading stands. Shape records move the pen through moveBy, which
 * converts drawing units to map units, while lineBy and curveTo add edges carrying fill0 and
 * fill1. The target must be set before load, as render does. A failure sets m_atEnd, and the loops
 * then run out.
 */
#include "ui/Vswf.h"

#include <cstdio>

#include "math/SineTable.h"
#include "runtime/Diagnostics.h"

namespace {
// Curves are halved at most this many times: far more than a 512-unit map needs,
// and a bound on the work a hostile file can ask for.
constexpr int32_t kMaxCurveDepth = 16;
} // namespace

// Styles are numbered from 1, so 16 entries hold styles 1 to 15 before readFillStyles needs a
// larger array.
Vswf::Vswf() : fillStyles(IntArray::createRequired(16)), byteBuffer(ByteArray::createRequired(128)) {}

// m_failed lets just the first failure of a load be reported; m_atEnd is what stops the reading,
// since readByte tests it before anything else.
void Vswf::fail(const char* what) {
    if (!m_failed) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "%s at byte %d; keeping what was read", what, position);
        reportDataFile(m_name, reason);
    }
    m_failed = true;
    m_atEnd = true;
}

int32_t Vswf::readByte() {
    if (m_atEnd) return -1;
    // While a shape is read, m_shapeEnd is the end of its tag, so damaged records cannot eat into
    // the next tag.
    if (position >= m_shapeEnd) {
        fail("a shape runs past the end of its tag");
        return -1;
    }
    if (bufferIndex >= bufferCount) {
        bufferIndex = 0;
        bufferCount = stream ? stream->read(byteBuffer, 0, byteBuffer.length) : -1;
        if (bufferCount <= 0) {
            bufferCount = 0;
            fail("the file ends before its End tag");
            return -1;
        }
    }
    position += 1;
    return byteBuffer[bufferIndex++];
}

// Drops the unread bits of the current byte. position already counts that byte, so the next read
// starts at the one after it.
void Vswf::alignBits() {
    bitByte = 0;
    bitsLeft = 0;
}

// Takes bits from the top of each byte downwards, carrying the remainder over to the next call.
// With 0xB4 (10110100) just fetched, n = 3 gives 101 = 5 and leaves five bits. n = 0 gives 0 and
// reads nothing.
uint32_t Vswf::readBits(int32_t n) {
    uint32_t value = 0;
    while (n > 0) {
        if (bitsLeft == 0) {
            int32_t b = readByte();
            bitByte = b < 0 ? 0 : b; // past the end every bit reads as 0
            bitsLeft = 8;
        }
        int32_t take = n < bitsLeft ? n : bitsLeft;
        uint32_t bits = (static_cast<uint32_t>(bitByte) >> (bitsLeft - take)) & ((1u << take) - 1);
        value = (take == 32 ? 0 : value << take) | bits;
        bitsLeft -= take;
        n -= take;
    }
    return value;
}

int32_t Vswf::readSignedBits(int32_t n) {
    if (n <= 0) return 0;
    uint32_t v = readBits(n);
    // Copies the sign bit into the upper bits: the five bits 11101 are 29, bit 4 is set, and
    // filling from bit 5 up gives -3.
    if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
    return static_cast<int32_t>(v);
}

int32_t Vswf::readAlignedByte() {
    alignBits();
    return readByte();
}

// Low byte first: 0x34 then 0x12 gives 0x1234. Only the first byte needs aligning, as readByte
// leaves no bits pending.
int32_t Vswf::readUI16() {
    int32_t lo = readAlignedByte();
    int32_t hi = readByte();
    if (lo < 0 || hi < 0) return -1;
    return lo | (hi << 8);
}

// A failed half reads as 0xFFFF here and cannot be told from data, so a caller has to look at
// m_atEnd, as readTagHeader does.
uint32_t Vswf::readUI32() {
    uint32_t lo = static_cast<uint32_t>(readUI16());
    uint32_t hi = static_cast<uint32_t>(readUI16());
    return (lo & 0xFFFF) | (hi << 16);
}

int32_t Vswf::readColour(int32_t version) {
    int32_t r = readAlignedByte() & 0xFF;
    int32_t g = readAlignedByte() & 0xFF;
    int32_t b = readAlignedByte() & 0xFF;
    int32_t colour = (r << 16) | (g << 8) | b;
    // Only version 3 colours have a fourth byte, which goes to the top; for other versions the top
    // byte stays 0.
    if (version == 3) colour |= static_cast<int32_t>(static_cast<uint32_t>(readAlignedByte() & 0xFF) << 24);
    return colour;
}

void Vswf::readRect() {
    alignBits();
    int32_t n = static_cast<int32_t>(readBits(5));
    rectXMin = readSignedBits(n);
    rectXMax = readSignedBits(n);
    rectYMin = readSignedBits(n);
    rectYMax = readSignedBits(n);
}

// The values are thrown away; they are read because their bit widths vary and the position after
// them is known only by decoding them.
void Vswf::readMatrix() {
    alignBits();
    if (readBits(1)) {
        int32_t n = static_cast<int32_t>(readBits(5));
        readSignedBits(n);
        readSignedBits(n);
    }
    if (readBits(1)) {
        int32_t n = static_cast<int32_t>(readBits(5));
        readSignedBits(n);
        readSignedBits(n);
    }
    int32_t n = static_cast<int32_t>(readBits(5));
    readSignedBits(n);
    readSignedBits(n);
}

int32_t Vswf::readTagHeader() {
    int32_t c = readUI16();
    if (c < 0) return -1;
    int32_t code = c >> 6;
    uint32_t length = static_cast<uint32_t>(c & 0x3F);
    // The code is the upper ten bits and the length the lower six, where 63 announces a 32-bit
    // length. 0x00BF gives code 2 and length 63, so the real length follows.
    if (length == 63) length = readUI32();
    if (m_atEnd) return -1;
    // tagEnd is a file position, not a length; the 64-bit sum is capped so that a huge length
    // cannot turn it negative.
    int64_t end = static_cast<int64_t>(position) + length;
    tagEnd = end > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(end);
    return code;
}

// The pen is worked out afresh from the whole-number raw position each time, so rounding in the
// matrix does not build up along an outline. Unsigned arithmetic makes an overflow wrap instead of
// being undefined.
void Vswf::moveBy(int32_t dx, int32_t dy) {
    rawX += dx;
    rawY += dy;
    penX = static_cast<int32_t>(static_cast<uint32_t>(m00) * static_cast<uint32_t>(rawX) +
                                static_cast<uint32_t>(m01) * static_cast<uint32_t>(rawY) +
                                static_cast<uint32_t>(centreX));
    penY = static_cast<int32_t>(static_cast<uint32_t>(m10) * static_cast<uint32_t>(rawX) +
                                static_cast<uint32_t>(m11) * static_cast<uint32_t>(rawY) +
                                static_cast<uint32_t>(centreY));
}

void Vswf::moveByBits(int32_t n) {
    // Both values go through locals because C++ does not fix the order in which call arguments are
    // evaluated, and x comes first in the file.
    int32_t dx = readSignedBits(n);
    int32_t dy = readSignedBits(n);
    moveBy(dx, dy);
}

void Vswf::lineBy(int32_t dx, int32_t dy) {
    fixed oldX = penX;
    fixed oldY = penY;
    moveBy(dx, dy);
    target->addLine(oldX, oldY, penX, penY, fill0, fill1);
    if (target->edgeStoreFull()) fail("the drawing has more edges than the map holds");
}

int32_t Vswf::segmentDistance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    if ((px == ax && py == ay) || (px == bx && py == by)) return 0;
    if (ax == bx && ay == by) return 0x7FFFFFFF;
    int64_t ex = static_cast<int64_t>(bx) - ax;
    int64_t ey = static_cast<int64_t>(by) - ay;
    int64_t lengthSquared = ex * ex + ey * ey;
    // t is the position along the segment in 1/32768 parts. For p = (5, 4), a = (0, 0), b = (10,
    // 0) it is (50 << 15) / 100 = 16384, the nearest point is (5, 0) and the result 16.
    int64_t t =
        (((static_cast<int64_t>(px) - ax) * ex + (static_cast<int64_t>(py) - ay) * ey) << 15) / lengthSquared;
    if (t < 0 || t > 0x7FFF) return 0x7FFFFFFF;
    int64_t qx = ax + ((t * ex) >> 15);
    int64_t qy = ay + ((t * ey) >> 15);
    int64_t d = (px - qx) * (px - qx) + (py - qy) * (py - qy);
    return d > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(d);
}

void Vswf::curveTo(fixed x0, fixed y0, fixed cx, fixed cy, fixed x1, fixed y1) {
    curveTo(x0, y0, cx, cy, x1, y1, 0);
}

namespace {
// Whether no piece of the curve can cross a map row or land left of the map's right
// edge: the curve and every halving of it stay within its three points' bounds
// (halving floors, so the bounds hold exactly while the sums cannot overflow).
bool curveOffMap(fixed x0, fixed y0, fixed cx, fixed cy, fixed x1, fixed y1, fixed mapHeight) {
    // Two values smaller than 1 << 30 in size add up to less than 1 << 31, so the midpoint sums in
    // curveTo cannot overflow. A curve with larger coordinates is not ruled out here.
    constexpr fixed kSafe = 1 << 30;
    for (fixed v : {x0, y0, cx, cy, x1, y1})
        if (v >= kSafe || v <= -kSafe) return false;
    // 8192 << 11 is 16777216, which is 512 * 32768.
    constexpr fixed kBeyondEdges = 8192 << 11; // crossings lie at x below 512.0
    return (y0 < 0 && cy < 0 && y1 < 0) || (y0 >= mapHeight && cy >= mapHeight && y1 >= mapHeight) ||
           (x0 >= kBeyondEdges && cx >= kBeyondEdges && x1 >= kBeyondEdges);
}
} // namespace

void Vswf::curveTo(fixed x0, fixed y0, fixed cx, fixed cy, fixed x1, fixed y1, int32_t depth) {
    // A curve that can add no crossing is not cut up only to be dropped piece by piece.
    if (m_failed || curveOffMap(x0, y0, cx, cy, x1, y1, target->mapHeight)) return;
    int32_t r0 = y0 >> 15, r1 = y1 >> 15, rc = cy >> 15;
    int32_t rows = r0 - r1;
    // With its ends at most one row apart and its control point in one of those rows, the curve is
    // replaced by its chord. Ends in rows 10 and 11 with the control point in row 11 qualify.
    if (rows >= -1 && rows <= 1 && (rc == r0 || rc == r1)) {
        target->addLine(x0, y0, x1, y1, fill0, fill1);
        if (target->edgeStoreFull()) fail("the drawing has more edges than the map holds");
        return;
    }
    // The curve's point at one half, (start + 2 * control + end) / 4: for 0, 8, 0 it is 4.
    fixed mx = (((x0 + cx) >> 1) + ((cx + x1) >> 1)) >> 1;
    fixed my = (((y0 + cy) >> 1) + ((cy + y1) >> 1)) >> 1;
    // Cutting ends when the midpoint lies on the chord to the whole pixel. The largest value,
    // returned when the midpoint projects outside the chord, also counts as not flat.
    if (depth < kMaxCurveDepth &&
        segmentDistance(mx >> 15, my >> 15, x0 >> 15, y0 >> 15, x1 >> 15, y1 >> 15) != 0) {
        // Both halves use the same midpoint, so the outline stays joined. If the first half fills
        // the edge store, m_failed makes the second return at once.
        curveTo(x0, y0, (x0 + cx) >> 1, (y0 + cy) >> 1, mx, my, depth + 1);
        curveTo(mx, my, (cx + x1) >> 1, (cy + y1) >> 1, x1, y1, depth + 1);
    } else {
        target->addLine(x0, y0, x1, y1, fill0, fill1);
        if (target->edgeStoreFull()) fail("the drawing has more edges than the map holds");
    }
}

int32_t Vswf::fillStyleAt(uint32_t index) {
    if (index >= static_cast<uint32_t>(fillStyles.length)) {
        fail("a fill style index lies beyond its table");
        return 0;
    }
    return fillStyles[static_cast<int32_t>(index)];
}

void Vswf::readFillStyles(int32_t version) {
    int32_t count = readAlignedByte();
    // A count byte of 255 means that the real count follows in 16 bits.
    if (count == 255) count = readUI16();
    if (count < 0) return;
    // Every style takes a byte at least: a table longer than its shape is damage,
    // found before a table is made for it.
    if (count > m_shapeEnd - position) {
        fail("a shape runs past the end of its tag");
        return;
    }
    // Entry 0 is not written here, so count styles need count + 1 entries. The array never shrinks
    // between tables.
    if (count >= fillStyles.length) fillStyles = IntArray::createRequired(count + 1);
    for (int32_t i = 1; i <= count && !m_atEnd; ++i) {
        int32_t type = readAlignedByte();
        if (type & 0x10) {
            readMatrix();
            int32_t n = readAlignedByte();
            for (int32_t k = 0; k < n && !m_atEnd; ++k) {
                readAlignedByte();
                readColour(0);
            }
        } else if (type & 0x40) {
            readMatrix();
        } else {
            // The table keeps what addValue returns rather than the colour, so that fill0 and
            // fill1 can be passed straight to addLine.
            int32_t colour = readColour(version);
            fillStyles[i] = target->addValue(colour);
            if (target->valueTableFull() && !m_reportedFullTable) {
                m_reportedFullTable = true;
                reportDataFile(m_name,
                               "more fill colours than the map has regions; the extra ones are drawn as "
                               "background");
            }
        }
    }
    int32_t lines = readAlignedByte();
    if (lines == 255) lines = readUI16();
    for (int32_t k = 0; k < lines && !m_atEnd; ++k) {
        readUI16();
        readColour(0);
    }
}

// A first bit of 1 means an edge, straight or curved by the second bit; 0 means a change of
// position or styles. Edge deltas are stored with a width two less than the real one: 3 means 5
// bits.
int32_t Vswf::readShapeRecord(int32_t version) {
    if (m_atEnd) return 1;
    if (readBits(1)) {
        if (readBits(1)) {
            int32_t n = static_cast<int32_t>(readBits(4)) + 2;
            if (readBits(1)) {
                int32_t dx = readSignedBits(n);
                int32_t dy = readSignedBits(n);
                lineBy(dx, dy);
            } else if (readBits(1)) {
                lineBy(0, readSignedBits(n));
            } else {
                lineBy(readSignedBits(n), 0);
            }
        } else {
            int32_t n = static_cast<int32_t>(readBits(4)) + 2;
            fixed startX = penX, startY = penY;
            moveByBits(n);
            // The end point is relative to the control point, not to the start, so the two moves
            // must run in this order.
            fixed controlX = penX, controlY = penY;
            moveByBits(n);
            curveTo(startX, startY, controlX, controlY, penX, penY);
        }
        return m_atEnd ? 1 : 0;
    }
    uint32_t flags = readBits(5);
    if (flags == 0) return 1;
    if (flags & 1) {
        // A move is measured from the drawing's origin, not from the pen, hence the reset before
        // the delta is applied.
        rawX = originX;
        rawY = originY;
        moveByBits(static_cast<int32_t>(readBits(5)));
    }
    // Fills stay in force until a later record changes them. These indexes use the old table and
    // widths, as a new table in the same record is read after them.
    if (flags & 2) fill0 = fillStyleAt(readBits(fillBits));
    if (flags & 4) fill1 = fillStyleAt(readBits(fillBits));
    if (flags & 8) readBits(lineBits);
    if (flags & 16) {
        readFillStyles(version);
        fillBits = static_cast<int32_t>(readBits(4));
        lineBits = static_cast<int32_t>(readBits(4));
    }
    return m_atEnd ? 1 : 0;
}

void Vswf::readShape(int32_t version) {
    rawX = originX;
    rawY = originY;
    fill0 = fill1 = 0;
    m_shapeEnd = tagEnd;
    readUI16();
    // This overwrites the frame rectangle, so load must have finished with it before any shape is
    // read.
    readRect();
    readFillStyles(version);
    // readFillStyles ends on whole bytes, so both widths come from one fresh byte.
    fillBits = static_cast<int32_t>(readBits(4));
    lineBits = static_cast<int32_t>(readBits(4));
    while (readShapeRecord(version) == 0) {
    }
    // Lifted again so that readTagHeader can read beyond this tag.
    m_shapeEnd = 0x7FFFFFFF;
}

int32_t Vswf::readTags(int32_t flag, int32_t) {
    if (flag != 0) {
        readUI16();
        readUI16();
    }
    int32_t code = 0;
    for (;;) {
        code = readTagHeader();
        if (code == 0 || code == -1 || m_atEnd) break;
        if (code == 2 || code == 22 || code == 32) {
            // These are the SWF tags DefineShape, DefineShape2 and DefineShape3; the version
            // passed on decides whether fill colours have an alpha byte.
            readShape(code == 2 ? 0 : code == 22 ? 2 : 3);
            if (m_atEnd) break;
            // A well-formed shape ends exactly at its tag's end; skip any slack.
            while (position < tagEnd && readByte() >= 0) {
            }
        } else {
            while (position < tagEnd && readByte() >= 0) {
            }
        }
    }
    return code;
}

// Returns 1 once the file was opened and a target exists, even if the data proved malformed;
// failed() tells the two apart.
int32_t Vswf::load(const char* name, angle turn) {
    position = 0;
    m_atEnd = false;
    m_failed = false;
    bufferIndex = bufferCount = 0;
    alignBits();
    m_name = name;
    stream = openDataStream(name);
    if (!stream) return 0;
    if (!target) {
        stream->close();
        stream = nullptr;
        return 0;
    }

    for (int i = 0; i < 4; ++i) readByte();
    readUI32();
    readRect();
    // Each extent negated, then halved (rounding an odd extent down, away from zero).
    originX = rawX = (-(rectXMax - rectXMin)) >> 1;
    originY = rawY = (-(rectYMax - rectYMin)) >> 1;
    const int32_t w = target->m_width;
    const int32_t h = target->m_height;
    centreX = static_cast<int32_t>(static_cast<uint32_t>(w) << 15) >> 1;
    centreY = static_cast<int32_t>(static_cast<uint32_t>(h) << 15) >> 1;
    int32_t frameWidth = rectXMax - rectXMin;
    if (frameWidth <= 0 || m_atEnd) {
        fail("the frame has no width");
    } else {
        // Map pixels per drawing unit, with 15 fraction bits: a 512-pixel map and a frame 10240
        // units wide give 1638, about 0.05.
        fixed g = static_cast<int32_t>((static_cast<int64_t>(w) << 15) / frameWidth);
        if (turn == 0) {
            m00 = m11 = g;
            m01 = m10 = 0;
        } else {
            fixed s = fsin(turn);
            fixed c = fcos(turn);
            m00 = m11 = static_cast<int32_t>((static_cast<int64_t>(c) * g) >> 15);
            m01 = static_cast<int32_t>((static_cast<int64_t>(-s) * g) >> 15);
            m10 = static_cast<int32_t>((static_cast<int64_t>(s) * g) >> 15);
        }
        // The frame rate and frame count, passed over here, which is why readTags gets flag 0.
        readUI16();
        readUI16();
        readTags(0, 0);
    }
    // Runs after a failure too, so the edges gathered until then are still closed.
    target->closeEdges();
    stream->close();
    stream = nullptr;
    return 1;
}

void Vswf::render(VpolyTerrain* map, const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                  angle turn) {
    // load gives up without a target, and the map must be initialised before colours and edges are
    // added to it.
    target = map;
    map->initMap(a, b, c, d);
    if (!load(name, turn)) {
        std::printf("Could not open \n");
        std::fflush(stdout);
    }
}
