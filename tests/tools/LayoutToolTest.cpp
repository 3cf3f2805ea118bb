/*
 * Checks the layout tool chain from source text to finished SWF bytes: bit fields, tag headers,
 * shape records, colours, parsing, planning and painting. The tests write with the tool's code and
 * read the bytes back through SwfTestReader, so the writer is not judged by its own reading.
 * readFile splits a file into tags, readShape decodes one shape tag, and readAsGroundMap turns all
 * the shapes into a 512 by 512 colour map that must equal what paintLayout draws. Most of the
 * layout tests share one small source, smallLayout, while the Battlefield fixture runs the same
 * steps on the real source and compares the result with the built file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/formats/LayoutColour.h"
#include "tools/formats/LayoutPlan.h"
#include "tools/formats/LayoutSource.h"
#include "tools/formats/LayoutSwf.h"
#include "tools/formats/SwfBitWriter.h"
#include "tools/formats/SwfWriter.h"

namespace {

// A reader of our own, written from the published SWF format and independent of the writer:
// bit fields most significant bit first, aligned little-endian integers. Reading past the end
// sets `overrun` and yields zero bits.
class SwfTestReader {
public:
    // The range [from, to) limits the reader to one tag's body, so a shape that runs on too long
    // shows up as an overrun instead of reading into the next tag. The end is clamped to the data,
    // so the default reads to the end of the vector.
    explicit SwfTestReader(const std::vector<uint8_t>& data, size_t from = 0, size_t to = SIZE_MAX)
        : m_data(data), m_pos(from), m_end(std::min(to, data.size())) {}

    // A byte is fetched only when a bit of it is needed, so ub(0) reads nothing and returns 0.
    // Bits left over in the current byte go to the next call, unless align or an aligned read
    // drops them.
    uint32_t ub(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_bitsLeft == 0) {
                m_byte = byte();
                m_bitsLeft = 8;
            }
            v = (v << 1) | ((m_byte >> --m_bitsLeft) & 1);
        }
        return v;
    }
    int32_t sb(int n) {
        uint32_t v = ub(n);
        // Sign extension: with n = 4 the bits 1110 give v = 14, the top bit is set, and or-ing in
        // 0xFFFFFFF0 makes -2. A width of 32 is left out because it needs no extension and
        // shifting by 32 is undefined.
        if (n > 0 && n < 32 && (v >> (n - 1)) & 1) v |= ~0u << n;
        return static_cast<int32_t>(v);
    }
    // The rest of the current byte is simply forgotten; m_pos already stands behind that byte, so
    // it needs no change.
    void align() { m_bitsLeft = 0; }
    uint32_t u8() {
        align();
        return byte();
    }
    uint32_t u16() {
        // The low half is read in a statement of its own because C++ does not fix the order in
        // which the two operands of | are evaluated.
        uint32_t lo = u8();
        return lo | (u8() << 8);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (u16() << 16);
    }
    // The four fields share the width given in the first 5 bits and come in the order xMin, xMax,
    // yMin, yMax. The last byte may be left half used; the aligned reads that follow in readFile
    // and readShape drop its padding.
    SwfRect rect() {
        align();
        int n = ub(5);
        SwfRect r;
        r.xMin = sb(n), r.xMax = sb(n), r.yMin = sb(n), r.yMax = sb(n);
        return r;
    }
    // Counts a partly read byte as consumed, which is what lets readShape compare it with the end
    // of the tag despite padding bits.
    size_t pos() const { return m_pos; }
    // Drops any bits left from the old position, but leaves overrun set: once a read has failed,
    // the whole reading counts as failed.
    void seek(size_t pos) {
        m_pos = pos;
        m_bitsLeft = 0;
    }
    bool overrun = false;

private:
    uint32_t byte() {
        if (m_pos >= m_end) {
            overrun = true;
            return 0;
        }
        return m_data[m_pos++];
    }
    // Held by reference, so the vector must outlive the reader.
    const std::vector<uint8_t>& m_data;
    size_t m_pos, m_end;
    uint32_t m_byte = 0;
    int m_bitsLeft = 0;
};

struct ParsedTag {
    int code = 0;
    // 2 for the short form, or 6 when a 32-bit length follows the 16-bit field.
    size_t headerSize = 0;
    size_t start = 0, length = 0; // the body
};

struct ParsedHeader {
    std::string signature;
    int version = 0;
    uint32_t fileLength = 0;
    SwfRect frame;
    uint32_t frameRate = 0, frameCount = 0;
    std::vector<ParsedTag> tags;
    bool overrun = false;
};

// Reads the header fields in file order, then walks the tags by jumping from body to body without
// decoding them. When the data runs out before an End tag, the missing bytes read as zeros, which
// look like an End tag; callers have to look at overrun to tell the two apart.
ParsedHeader readFile(const std::vector<uint8_t>& file) {
    ParsedHeader h;
    SwfTestReader r(file);
    for (int i = 0; i < 3; ++i) h.signature += char(r.u8());
    h.version = r.u8();
    h.fileLength = r.u32();
    h.frame = r.rect();
    h.frameRate = r.u16();
    h.frameCount = r.u16();
    while (!r.overrun) {
        ParsedTag t;
        size_t at = r.pos();
        uint32_t c = r.u16();
        // One 16-bit field holds the code in its upper 10 bits and the length in its lower 6.
        t.code = c >> 6;
        t.length = c & 0x3F;
        // 63 is not a length here but the mark that the real length follows in 32 bits, so a body
        // of exactly 63 bytes needs the long form too.
        if (t.length == 63) t.length = r.u32();
        t.headerSize = r.pos() - at;
        t.start = r.pos();
        h.tags.push_back(t);
        // Code 0 is the End tag. A body that reaches past the file also stops the walk, with the
        // bad tag kept in the list so that a test can see it.
        if (t.code == 0 || t.start + t.length > file.size()) break;
        r.seek(t.start + t.length);
    }
    h.overrun = r.overrun;
    return h;
}

// One shape record as read, with the form of a straight edge.
struct ParsedRecord {
    SwfShapeRecord record;
    // With general set both dx and dy are stored; otherwise vertical tells which single one is,
    // and the other stays zero.
    bool general = false, vertical = false;
    int bits = 0; // field width of the edge or move
};

struct ParsedShape {
    int id = 0;
    SwfRect bounds;
    std::vector<uint32_t> fills;
    int fillBits = 0, lineBits = 0, lineStyles = 0;
    std::vector<ParsedRecord> records;
    bool exact = false; // the shape ended exactly at the end of its tag
};

// Decodes the body of one DefineShape tag. The version matters only for the colours: version 3
// stores a fourth byte, alpha, which ends up in the top 8 bits. Unexpected content is reported by
// EXPECT and reading goes on, so the caller still gets a result to compare.
ParsedShape readShape(const std::vector<uint8_t>& file, const ParsedTag& tag, int version) {
    ParsedShape s;
    SwfTestReader r(file, tag.start, tag.start + tag.length);
    s.id = r.u16();
    s.bounds = r.rect();
    uint32_t count = r.u8();
    // A count byte of 255 is an escape for a 16-bit count, so 254 is the largest count that fits
    // in one byte.
    if (count == 255) count = r.u16();
    for (uint32_t i = 0; i < count && !r.overrun; ++i) {
        EXPECT_EQ(r.u8(), 0u) << "solid fills only";
        // Each byte is read in its own statement to keep the order red, green, blue, giving
        // 0xRRGGBB.
        uint32_t c = r.u8() << 16;
        c |= r.u8() << 8;
        c |= r.u8();
        if (version == 3) c |= r.u8() << 24;
        s.fills.push_back(c);
    }
    s.lineStyles = r.u8();
    // The two 4-bit widths share one byte. fillBits is the size of every fill index read below, so
    // a wrong value here would shift all later records.
    s.fillBits = r.ub(4);
    s.lineBits = r.ub(4);
    while (!r.overrun) {
        ParsedRecord p;
        SwfShapeRecord& rec = p.record;
        if (r.ub(1)) {
            bool straight = r.ub(1);
            // The stored number is two less than the width, so an edge field has at least 2 bits.
            p.bits = r.ub(4) + 2;
            if (straight) {
                rec.kind = SwfShapeRecord::StraightEdge;
                p.general = r.ub(1);
                // The vertical flag is present only when the edge is not general; reading it
                // regardless would put every later bit out of step.
                if (!p.general) p.vertical = r.ub(1);
                if (p.general || !p.vertical) rec.dx = r.sb(p.bits);
                if (p.general || p.vertical) rec.dy = r.sb(p.bits);
            } else {
                rec.kind = SwfShapeRecord::CurvedEdge;
                rec.dx = r.sb(p.bits), rec.dy = r.sb(p.bits);
                rec.anchorDx = r.sb(p.bits), rec.anchorDy = r.sb(p.bits);
            }
        } else {
            uint32_t flags = r.ub(5);
            // A style change with no flags set is the end of the shape's records.
            if (flags == 0) break;
            EXPECT_EQ(flags & ~7u, 0u) << "only moves and fill changes are written";
            if (flags & 1) {
                rec.hasMove = true;
                // Unlike an edge, a move stores its width directly in 5 bits, so it can be as
                // narrow as 1 bit.
                p.bits = r.ub(5);
                rec.moveX = r.sb(p.bits), rec.moveY = r.sb(p.bits);
            }
            // A fill whose flag is clear keeps the record's default, and readAsGroundMap takes a
            // negative fill as no change. That differs from index 0, which sets the side to no
            // fill.
            if (flags & 2) rec.fill0 = r.ub(s.fillBits);
            if (flags & 4) rec.fill1 = r.ub(s.fillBits);
        }
        s.records.push_back(p);
    }
    // Padding in the last byte is allowed, but a whole byte left over or missing is not.
    s.exact = !r.overrun && r.pos() == tag.start + tag.length;
    return s;
}

std::vector<uint8_t> bytesOf(SwfBitWriter& w) {
    return w.bytes();
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// After a failed parse the test therefore goes on with whatever the layout holds.
Layout parseOrFail(const std::string& text) {
    Layout layout;
    std::string error;
    EXPECT_TRUE(parseLayout(text, layout, error)) << error;
    return layout;
}

// A file that cannot be opened gives an empty string, which the parser then rejects as having no
// regions.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A layout's bytes read back the way the game's ground map reads them: every edge is a
// boundary whose east side is fill style 0 when it runs down the map and fill style 1 when
// it runs up; per row, the last crossing left of a point names its region; no fill is the
// background, the first colour in the file. Curves are cut as the painter cuts them.
std::vector<uint32_t> readAsGroundMap(const std::vector<uint8_t>& file) {
    struct Edge {
        double x0, y0, x1, y1;
        // The colour itself, not a fill index, because an index means something only within its
        // own shape.
        uint32_t east; // 0: no fill
    };
    std::vector<Edge> edges;
    uint32_t background = 0;
    ParsedHeader h = readFile(file);
    for (const ParsedTag& t : h.tags) {
        if (t.code != SwfTagDefineShape) continue;
        ParsedShape s = readShape(file, t, 1);
        // Taken from the first shape, so the base region has to be written first for uncovered
        // cells to get the right colour.
        if (!background) background = s.fills.at(0);
        // Fill indices count from 1, so index 1 is fills[0], and 0 stands for no fill. An index
        // beyond the list makes at() throw and fails the test.
        auto colour = [&](int index) { return index > 0 ? s.fills.at(index - 1) : 0u; };
        uint32_t fill0 = 0, fill1 = 0;
        double x = 0, y = 0;
        auto add = [&](double x1, double y1) {
            // y grows down the map, so y1 > y means the edge runs down and fill 0 lies to its
            // east. A level edge gets fill 1, which has no effect because it crosses no row.
            edges.push_back({x, y, x1, y1, y1 > y ? fill0 : fill1});
            x = x1, y = y1;
        };
        for (const ParsedRecord& p : s.records) {
            const SwfShapeRecord& r = p.record;
            if (r.kind == SwfShapeRecord::StyleChange) {
                if (r.hasMove) x = r.moveX, y = r.moveY;
                if (r.fill0 >= 0) fill0 = colour(r.fill0);
                if (r.fill1 >= 0) fill1 = colour(r.fill1);
            } else if (r.kind == SwfShapeRecord::StraightEdge) {
                add(x + r.dx, y + r.dy);
            } else {
                // The start and the absolute control and anchor points are fixed before the loop,
                // because add moves x and y with every chord.
                double x0 = x, y0 = y, cx = x + r.dx, cy = y + r.dy, ax = cx + r.anchorDx,
                       ay = cy + r.anchorDy;
                // At i = 16 the weight u is 0, so the last chord ends exactly on the anchor and
                // the next edge starts without a gap.
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    add(u * u * x0 + 2 * u * t * cx + t * t * ax, u * u * y0 + 2 * u * t * cy + t * t * ay);
                }
            }
        }
    }
    std::vector<uint32_t> map(512 * 512, background);
    for (int row = 0; row < 512; ++row) {
        // Rows are sampled through their centres, with 16 units to a cell: row 0 at 8, row 100 at
        // 1608.
        double y = row * 16 + 8;
        std::vector<std::pair<double, uint32_t>> crossings;
        // An end point lying exactly on the row counts as above it, so a corner shared by two
        // edges that pass through the row is counted once. Level edges fail the test, which also
        // keeps the division below from dividing by zero.
        for (const Edge& e : edges)
            if ((e.y0 <= y) != (e.y1 <= y))
                crossings.push_back({e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.east});
        // Stable, so crossings at the same x keep the order of the file and the edge of the later
        // shape decides the colour.
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        uint32_t current = background;
        size_t k = 0;
        for (int c = 0; c < 512; ++c) {
            // k only moves forward, since both the crossings and the cell centres ascend. An edge
            // at x = 1600 leaves column 99 (centre 1592) unchanged and takes effect from column
            // 100 (centre 1608).
            for (; k < crossings.size() && crossings[k].first <= c * 16 + 8; ++k)
                current = crossings[k].second ? crossings[k].second : background;
            map[row * 512 + c] = current;
        }
    }
    return map;
}

const char* const smallLayout = R"(
colour grass grass:6
region base grass
  M 0 0
  L 512 0 512 512 0 512
end
region hill grass:8        # clockwise on screen
  M 100 100
  Q 150 80 200 100
  L 200 200 100 200
end
region top 0x005000
  ellipse 150 150 20 20
end
region pond water:4        # anticlockwise on screen
  M 300 300
  L 300 400 400 400 400 300
end
)";

TEST(SwfBitWriter, WritesFieldsMostSignificantBitFirstAndAlignsBytes) {
    SwfBitWriter w;
    w.writeBits(5, 3);        // 101
    w.writeBits(0x1F, 5);     // 11111 -> 0xBF
    w.writeSignedBits(-2, 4); // 1110, padded by the aligned write
    w.writeUI16(0x1234);      // 34 12
    w.writeBits(0xABC, 12);   // AB C0
    w.writeSignedBits(-1, 1); // 1
    w.writeUI32(0x01020304);
    // 0xC8 holds the last four bits of 0xABC, then the single 1 and three padding bits, because
    // the 32-bit value starts on a new byte.
    std::vector<uint8_t> expected = {0xBF, 0xE0, 0x34, 0x12, 0xAB, 0xC8, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytesOf(w), expected);
}

TEST(SwfBitWriter, CountsTheBitsEachFieldNeeds) {
    // n signed bits hold -2^(n-1) to 2^(n-1) - 1, so the cases sit on both sides of a limit: 63
    // and -64 fit in 7 bits, 64 needs 8.
    struct Case {
        int32_t value;
        int signedBits;
    } cases[] = {{0, 1},   {-1, 1}, {1, 2},     {-2, 2},     {2, 3},    {63, 7},
                 {-64, 7}, {64, 8}, {8191, 14}, {-8192, 14}, {8192, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(SwfBitWriter::signedBitCount(c.value), c.signedBits) << c.value;
        SwfBitWriter w; // the value survives a round trip through that many bits, and not one fewer
        w.writeSignedBits(c.value, c.signedBits);
        std::vector<uint8_t> bytes = w.bytes();
        EXPECT_EQ(SwfTestReader(bytes).sb(c.signedBits), c.value);
    }
    // An unsigned zero needs no bits at all, unlike the signed zero above, which takes one.
    EXPECT_EQ(SwfBitWriter::unsignedBitCount(0), 0);
    EXPECT_EQ(SwfBitWriter::unsignedBitCount(1), 1);
    EXPECT_EQ(SwfBitWriter::unsignedBitCount(2), 2);
    EXPECT_EQ(SwfBitWriter::unsignedBitCount(255), 8);
    EXPECT_EQ(SwfBitWriter::unsignedBitCount(256), 9);
}

TEST(SwfWriter, TagHeadersUseTheLongFormFrom63Bytes) {
    struct Case {
        uint32_t length;
        size_t headerSize;
    } cases[] = {{0, 2}, {1, 2}, {62, 2}, {63, 6}, {64, 6}, {5000, 6}};
    for (const Case& c : cases) {
        SwfFile file(8, {0, 100, 0, 100}, 12 << 8, 1);
        file.addTag(SwfTagDefineShape2, std::vector<uint8_t>(c.length, 0xAA));
        file.addTag(SwfTagEnd, {});
        std::vector<uint8_t> bytes = file.finish();
        ParsedHeader h = readFile(bytes);
        // Fatal, because the lines below index both tags.
        ASSERT_EQ(h.tags.size(), 2u) << c.length;
        EXPECT_EQ(h.tags[0].code, SwfTagDefineShape2);
        EXPECT_EQ(h.tags[0].length, c.length);
        EXPECT_EQ(h.tags[0].headerSize, c.headerSize) << c.length;
        EXPECT_EQ(h.tags[1].code, SwfTagEnd);
        EXPECT_EQ(h.fileLength, bytes.size());
        EXPECT_EQ(h.tags[1].start, bytes.size()); // End is the last thing in the file
    }
}

TEST(SwfWriter, FillStyleCountsFrom255UseTheEscape) {
    for (int count : {1, 254, 255, 300}) {
        for (int version : {1, 3}) {
            SwfShape shape;
            // The mask keeps alpha out of the expected colour. It first matters at the 255th
            // colour, where 0x010203 * 255 no longer fits in 24 bits.
            for (int i = 0; i < count; ++i) shape.fillColours.push_back(0x010203 * (i + 1) & 0xFFFFFF);
            // Fill 1 is set to the last style, the largest index there is, so the index width is
            // put to the test: 8 bits for 255 styles, 9 for 300.
            shape.records.push_back(SwfShapeRecord::moveTo(0, 0, 0, count));
            shape.records.push_back(SwfShapeRecord::line(10, 0));
            std::vector<uint8_t> body = encodeSwfShape(shape, version);
            // This first reader looks at the raw count byte, since readShape returns the same
            // count whichever form was written.
            SwfTestReader r(body);
            r.u16();
            r.rect();
            uint32_t first = r.u8();
            EXPECT_EQ(first, count < 255 ? uint32_t(count) : 255u);
            if (count >= 255) {
                EXPECT_EQ(r.u16(), uint32_t(count));
            }

            std::vector<uint8_t> file(body); // wrap as a tag to read it all back
            // The body alone serves as the file, so the tag starts at 0 and its length is the
            // whole vector.
            ParsedTag tag{swfShapeTagCode(version), 0, 0, body.size()};
            ParsedShape s = readShape(file, tag, version);
            ASSERT_EQ(s.fills.size(), size_t(count));
            EXPECT_EQ(s.fills.back() & 0xFFFFFF, shape.fillColours.back());
            if (version == 3) {
                EXPECT_EQ(s.fills.back() >> 24, 0xFFu) << "opaque alpha";
            }
            EXPECT_EQ(s.fillBits, SwfBitWriter::unsignedBitCount(count));
            ASSERT_EQ(s.records.size(), 2u);
            EXPECT_EQ(s.records[0].record.fill1, count);
            EXPECT_TRUE(s.exact);
        }
    }
    EXPECT_EQ(swfShapeTagCode(1), SwfTagDefineShape);
    EXPECT_EQ(swfShapeTagCode(2), SwfTagDefineShape2);
    EXPECT_EQ(swfShapeTagCode(3), SwfTagDefineShape3);
}

TEST(SwfWriter, ShapeRecordsReadBackWithTheNarrowestFields) {
    SwfShape shape;
    shape.id = 7;
    shape.bounds = {-100, 8191, 0, 8192};
    shape.fillColours = {0x003000, 0x000020};
    shape.records = {
        SwfShapeRecord::moveTo(8191, 8192, 2, 1),
        SwfShapeRecord::line(-8191, -1), // general
        SwfShapeRecord::line(0, -3),     // vertical
        SwfShapeRecord::line(1, 0),      // horizontal, smallest field
        SwfShapeRecord::line(0, 0),      // nothing to write
        SwfShapeRecord::curve(5, -7, -300, 2),
        SwfShapeRecord::moveTo(0, 0, -1, 0), // a move to the origin; fill 1 cleared
        SwfShapeRecord::line(100, 100),
    };
    std::vector<uint8_t> body = encodeSwfShape(shape, 1);
    ParsedShape s = readShape(body, ParsedTag{SwfTagDefineShape, 0, 0, body.size()}, 1);
    EXPECT_TRUE(s.exact);
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.bounds.xMin, -100);
    EXPECT_EQ(s.bounds.yMax, 8192);
    EXPECT_EQ(s.fills, shape.fillColours);
    EXPECT_EQ(s.fillBits, 2);
    EXPECT_EQ(s.lineBits, 0);
    EXPECT_EQ(s.lineStyles, 0);
    // Eight records went in, but the line of length zero is not written, so the curve follows
    // directly on the three straight edges as record 4.
    ASSERT_EQ(s.records.size(), 7u);

    const ParsedRecord& move = s.records[0];
    EXPECT_TRUE(move.record.hasMove);
    EXPECT_EQ(move.record.moveX, 8191);
    EXPECT_EQ(move.record.moveY, 8192);
    // Both coordinates share one width, set by the larger need: 8191 fits in 14 signed bits, 8192
    // takes 15.
    EXPECT_EQ(move.bits, 15);
    EXPECT_EQ(move.record.fill0, 2);
    EXPECT_EQ(move.record.fill1, 1);

    struct Straight {
        int32_t dx, dy;
        bool general, vertical;
        // The widths follow from the values: -8191 needs 14 bits and -3 needs 3. The line (1, 0)
        // needs 2, which is also the least an edge can have.
        int bits;
    } straight[] = {{-8191, -1, true, false, 14}, {0, -3, false, true, 3}, {1, 0, false, false, 2}};
    for (int i = 0; i < 3; ++i) {
        const ParsedRecord& p = s.records[1 + i];
        EXPECT_EQ(p.record.kind, SwfShapeRecord::StraightEdge) << i;
        EXPECT_EQ(p.record.dx, straight[i].dx) << i;
        EXPECT_EQ(p.record.dy, straight[i].dy) << i;
        EXPECT_EQ(p.general, straight[i].general) << i;
        EXPECT_EQ(p.vertical, straight[i].vertical) << i;
        EXPECT_EQ(p.bits, straight[i].bits) << i;
    }
    const ParsedRecord& curve = s.records[4];
    EXPECT_EQ(curve.record.kind, SwfShapeRecord::CurvedEdge);
    EXPECT_EQ(curve.record.dx, 5);
    EXPECT_EQ(curve.record.dy, -7);
    EXPECT_EQ(curve.record.anchorDx, -300);
    EXPECT_EQ(curve.record.anchorDy, 2);
    // All four deltas share one width, and -300 sets it: 9 signed bits reach only -256, 10 reach
    // -512.
    EXPECT_EQ(curve.bits, 10);

    const ParsedRecord& origin = s.records[5];
    EXPECT_TRUE(origin.record.hasMove);
    EXPECT_EQ(origin.record.moveX, 0);
    // The origin still has to be written as a move, with each zero taking one bit; leaving it out
    // would keep the pen where the curve ended.
    EXPECT_EQ(origin.bits, 1);
    // -1 means the record says nothing about fill 0, so the old fill stays, while the 0 on the
    // other side clears it.
    EXPECT_EQ(origin.record.fill0, -1);
    EXPECT_EQ(origin.record.fill1, 0);
}

TEST(LayoutColour, ClassesAndHeightsRoundTripThroughColours) {
    for (int groundClass = 0; groundClass < 7; ++groundClass) {
        for (int height : {1, 48, 255}) {
            uint32_t colour = colourForClass(groundClass, height);
            EXPECT_EQ(groundClassOf(colour), groundClass) << groundClassName(groundClass) << " " << height;
            EXPECT_EQ(heightByteOf(colour), height) << groundClassName(groundClass);
        }
        EXPECT_EQ(groundClassNamed(groundClassName(groundClass)), groundClass);
    }
    // Height 0 and an unknown class both give 0, the value that readAsGroundMap treats as no fill
    // and the parser refuses as black.
    EXPECT_EQ(colourForClass(GroundGrass, 0), 0u);
    EXPECT_EQ(colourForClass(7, 10), 0u);
    EXPECT_EQ(heightByteOf(0x00030005), 5);
    EXPECT_EQ(heightByteOf(0x00000A00), 10);
    EXPECT_EQ(groundClassOf(0x002028), GroundMarsh);
    EXPECT_EQ(groundClassOf(0x404030), GroundRoad);
}

TEST(LayoutSource, ReadsRegionsInTwips) {
    Layout layout = parseOrFail(smallLayout);
    ASSERT_EQ(layout.regions.size(), 4u);
    const LayoutRegion& base = layout.regions[0];
    EXPECT_EQ(base.colour, 0x003000u);
    ASSERT_EQ(base.segments.size(), 4u); // the closing edge is added
    EXPECT_EQ(base.segments[0].to.x, layoutMaxXTwips) << "x = 512 lies one twip inside the map";
    EXPECT_EQ(base.segments[1].to.y, layoutFrameTwips);
    EXPECT_EQ(base.segments[3].to, base.start);

    const LayoutRegion& hill = layout.regions[1];
    EXPECT_EQ(hill.colour, 0x004000u);
    EXPECT_TRUE(hill.segments[0].curved);
    EXPECT_EQ(hill.segments[0].control.x, 150 * 16);
    EXPECT_EQ(hill.segments[0].control.y, 80 * 16);
    EXPECT_EQ(hill.line, 7);

    const LayoutRegion& top = layout.regions[2];
    ASSERT_EQ(top.segments.size(), 8u);
    // The ellipse starts at its easternmost point, 150 + 20, and runs in eight curves of an eighth
    // turn each, so two segments make a quarter turn.
    EXPECT_EQ(top.start.x, 170 * 16);
    EXPECT_EQ(top.start.y, 150 * 16);
    EXPECT_EQ(top.segments.back().to, top.start);
    EXPECT_EQ(top.segments[1].to.x, 150 * 16); // a quarter turn clockwise on screen: due south
    EXPECT_EQ(top.segments[1].to.y, 170 * 16);
    EXPECT_EQ(layoutColours(layout), (std::vector<uint32_t>{0x003000, 0x004000, 0x005000, 0x000020}));
}

TEST(LayoutSource, RejectsBadSources) {
    const std::string base = "region base grass:6\n M 0 0\n L 512 0 512 512 0 512\nend\n";
    struct Case {
        std::string text, message;
    } cases[] = {
        {"", "line 0: no regions"},
        {"region a 0x000000\n M 0 0\n L 1 1 2 0\nend\n", "line 1: black"},
        {"region a 0x1000000\n", "line 1: not a colour"},
        {"region a nocolour\n", "line 1: unknown colour"},
        {"region a sand:3\n", "line 1: unknown ground class"},
        {"region a grass:0\n", "line 1: height"},
        {"region a grass:32\n", "line 1: height"},
        {base + "region b water:4\n M 10 10\n L 513 10 20 20\nend\n", "line 7: coordinate outside"},
        {base + "region b water:4\n M 10 -1\n", "line 6: coordinate outside"},
        {base + "region b water:4\n M 10 10\n L 20 abc\nend\n", "line 7: not a number"},
        {base + "region b water:4\n M 10 10\n L 20 20 30\nend\n", "line 7: expected: L"},
        {base + "region b water:4\n L 20 20\nend\n", "line 6: L before M"},
        {base + "region b water:4\n M 1 1\n M 2 2\n", "line 7: a region has one contour"},
        {base + "region b water:4\n M 1 1\n L 2 2\nend\n", "line 8: region b encloses nothing"},
        {base + "region b water:4\n ellipse 10 10 11 5\nend\n", "line 6: ellipse reaches outside"},
        {base + "region b water:4\n ellipse 10 10 5 5\n L 1 1\n", "line 7: an ellipse is a whole contour"},
        {base + "region b water:4\n M 1 1\n L 2 2 3 1\n", "line 7: region b is missing its end"},
        {base + "region b water:4\nend\n", "line 6: region b has no contour"},
        {base + "stray 1 2\n", "line 5: expected colour or region"},
        {base + "region b water:4\n X 1 2\n", "line 6: unknown command"},
    };
    for (const Case& c : cases) {
        Layout layout;
        std::string error;
        EXPECT_FALSE(parseLayout(c.text, layout, error)) << c.text;
        // Finding the text at position 0 tests for a prefix, so the cases need to give only the
        // start of each message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got \"" << error << "\" for\n" << c.text;
    }

    std::string many = base;
    // Dividing by 8 undoes the step of 8 per height unit: i = 1 gives 0.125 and byte 1, i = 48
    // gives 6, the base's own colour. The half width shrinks from 247 to 58, so each ellipse stays
    // within the map and the colour limit is what fails.
    for (int i = 1; i <= 64; ++i) // heights 1..64 bytes: 64 colours, the base's among them
        many += "region r grass:" + std::to_string(i / 8.0) + "\n ellipse 256 256 " +
                std::to_string(250 - 3 * i) + " 10\nend\n";
    Layout layout;
    std::string error;
    EXPECT_FALSE(parseLayout(many, layout, error));
    EXPECT_NE(error.find("more than 63 colours"), std::string::npos) << error;
}

TEST(LayoutPlan, NestedRegionsReadBackAsPaintedWhicheverWayTheyRun) {
    Layout layout = parseOrFail(smallLayout);
    LayoutPlan plan = planLayout(layout);
    ASSERT_EQ(plan.shapes.size(), 4u);
    EXPECT_EQ(plan.shapes[0].parent, -1);
    EXPECT_EQ(plan.shapes[1].parent, 0);
    EXPECT_EQ(plan.shapes[2].parent, 1);
    EXPECT_EQ(plan.shapes[3].parent, 0);
    // With y pointing down, a clockwise contour has its inside on the right: hill's first edge
    // runs east and the region lies south of it. Pond's first edge runs south with the region to
    // the east, on its left.
    EXPECT_TRUE(plan.shapes[1].insideOnRight);
    EXPECT_FALSE(plan.shapes[3].insideOnRight);
    std::string error;
    EXPECT_TRUE(checkLayout(layout, plan, error)) << error;

    std::vector<uint32_t> painted = paintLayout(layout);
    EXPECT_EQ(painted[150 * 512 + 150], 0x005000u);
    // Hill without top: the ellipse covers only x and y from 130 to 170.
    EXPECT_EQ(painted[110 * 512 + 110], 0x004000u);
    EXPECT_EQ(painted[350 * 512 + 350], 0x000020u);
    EXPECT_EQ(painted[450 * 512 + 450], 0x003000u);
    EXPECT_EQ(scanLayout(layout, plan), painted);

    // Written and read back as the ground map reads the bytes, the map is the painted one.
    std::vector<uint8_t> file = writeLayoutSwf(layout, plan, nullptr);
    // Compares the painter with the written bytes, which covers the encoding of the file as well
    // as the plan.
    EXPECT_EQ(readAsGroundMap(file), painted);

    // With the pond's fill styles on the wrong sides, the scan no longer matches.
    LayoutPlan wrong = plan;
    wrong.shapes[3].insideOnRight = true;
    EXPECT_FALSE(checkLayout(layout, wrong, error));
    EXPECT_NE(error.find("pond"), std::string::npos) << error;
}

TEST(LayoutPlan, RejectsRegionsThatCrossOrAFirstRegionShortOfTheMap) {
    // The bar spans x 180 to 260, while hill ends at x = 200, so it lies partly inside hill and
    // partly outside.
    Layout crossing = parseOrFail(std::string(smallLayout) +
                                  "region bar 0x300000\n M 180 140\n L 260 140 260 160 180 160\nend\n");
    std::string error;
    EXPECT_FALSE(checkLayout(crossing, planLayout(crossing), error));
    EXPECT_NE(error.find("regions must nest"), std::string::npos) << error;

    Layout small = parseOrFail("region base grass:6\n M 0 0\n L 500 0 500 512 0 512\nend\n");
    EXPECT_FALSE(checkLayout(small, planLayout(small), error));
    EXPECT_EQ(error, "line 1: the first region must be the whole map, 0 0 to 512 512");

    // Touching along a horizontal edge is fine: no row holds a crossing of both.
    Layout touching =
        parseOrFail(std::string(smallLayout) + "region a water:4\n M 20 20\n L 40 20 40 40 20 40\nend\n"
                                               "region b road:6\n M 20 40\n L 40 40 40 60 20 60\nend\n");
    EXPECT_TRUE(checkLayout(touching, planLayout(touching), error)) << error;
}

TEST(LayoutSwf, FileReadsBackAsTheSummarySays) {
    Layout layout = parseOrFail(smallLayout);
    LayoutSwfSummary summary;
    std::vector<uint8_t> file = writeLayoutSwf(layout, planLayout(layout), &summary);
    ParsedHeader h = readFile(file);
    EXPECT_EQ(h.signature, "FWS");
    EXPECT_EQ(h.version, 8);
    EXPECT_EQ(h.fileLength, file.size());
    EXPECT_EQ(summary.fileLength, file.size());
    EXPECT_EQ(h.frame.xMin, 0);
    // 512 map units at 16 to the unit.
    EXPECT_EQ(h.frame.xMax, 8192);
    EXPECT_EQ(h.frame.yMax, 8192);
    EXPECT_EQ(h.frameCount, 1u);
    EXPECT_FALSE(h.overrun);

    std::vector<int> codes;
    for (const ParsedTag& t : h.tags) codes.push_back(t.code);
    EXPECT_EQ(codes, summary.tags);
    EXPECT_EQ(codes.back(), SwfTagEnd);
    EXPECT_EQ(h.tags.back().start, file.size());

    size_t shapeIndex = 0;
    for (const ParsedTag& t : h.tags) {
        if (t.code != SwfTagDefineShape) continue;
        // Guards the index against more shape tags than the summary lists; the count after the
        // loop catches too few.
        ASSERT_LT(shapeIndex, summary.shapes.size());
        const LayoutShapeSummary& meant = summary.shapes[shapeIndex++];
        ParsedShape s = readShape(file, t, 1);
        EXPECT_TRUE(s.exact) << meant.id;
        EXPECT_EQ(s.id, meant.id);
        EXPECT_EQ(s.fills, meant.fills);
        int changes = 0, straight = 0, curved = 0;
        for (const ParsedRecord& p : s.records) {
            changes += p.record.kind == SwfShapeRecord::StyleChange;
            straight += p.record.kind == SwfShapeRecord::StraightEdge;
            curved += p.record.kind == SwfShapeRecord::CurvedEdge;
        }
        EXPECT_EQ(changes, meant.styleChanges);
        EXPECT_EQ(straight, meant.straightEdges);
        EXPECT_EQ(curved, meant.curvedEdges);
    }
    EXPECT_EQ(shapeIndex, layout.regions.size());
    EXPECT_EQ(summary.shapes[0].fills, std::vector<uint32_t>{0x003000}) << "the base colour comes first";
}

// The battlefield as the build makes it.
class Battlefield : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Fatal, so a test body does not run on a layout that failed to parse.
        ASSERT_TRUE(parseLayout(readText(KORVANE_SOURCE_DIR "/assets/layout/battlefield.txt"), layout, error))
            << error;
        plan = planLayout(layout);
        map = paintLayout(layout);
    }
    // Rows are z and columns x. There is no range check, so both must be from 0 to 511.
    uint32_t at(int x, int z) const { return map[z * 512 + x]; }

    Layout layout;
    LayoutPlan plan;
    std::vector<uint32_t> map;
};

TEST_F(Battlefield, BuildsAndReadsBackAsDrawn) {
    std::string error;
    ASSERT_TRUE(checkLayout(layout, plan, error)) << error;
    std::vector<uint8_t> file = writeLayoutSwf(layout, plan, nullptr);
    EXPECT_EQ(readAsGroundMap(file), map);

    // This reads the build's output, so the layout must have been built first. A missing file
    // gives an empty vector and fails the comparison.
    std::ifstream in(KORVANE_DATA_DIR "/layout", std::ios::binary);
    std::vector<uint8_t> built((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(built, file) << "data/layout is not what the source makes";
}

TEST_F(Battlefield, BordersTileAndStayDry) {
    EXPECT_LE(layoutColours(layout).size(), 63u);
    for (int i = 0; i < 512; ++i) {
        // Opposite borders must agree in height and class, cell by cell, for copies of the map to
        // meet without a step.
        EXPECT_EQ(heightByteOf(at(i, 0)), heightByteOf(at(i, 511))) << "column " << i;
        EXPECT_EQ(heightByteOf(at(0, i)), heightByteOf(at(511, i))) << "row " << i;
        EXPECT_EQ(groundClassOf(at(i, 0)), groundClassOf(at(i, 511))) << "column " << i;
        EXPECT_EQ(groundClassOf(at(0, i)), groundClassOf(at(511, i))) << "row " << i;
    }
    int water = 0, wet = 0;
    for (int z = 0; z < 512; ++z)
        for (int x = 0; x < 512; ++x) {
            if (groundClassOf(at(x, z)) != GroundWater) continue;
            ++water;
            // The smallest of the four values is the distance to the nearest border, so cells 0 to
            // 19 and 492 to 511 count along either axis.
            wet += std::min({x, z, 511 - x, 511 - z}) < 20;
        }
    EXPECT_GT(water, 2000) << "a river and a lake";
    EXPECT_EQ(wet, 0) << "water within 20 units of a border";
}

TEST_F(Battlefield, BothStartStripsAreMostlyFlatGrass) {
    const uint32_t base = layout.regions[0].colour;
    ASSERT_EQ(groundClassOf(base), GroundGrass);
    // Each strip is 201 cells wide and 431 long. Samples 6 units beyond it reach from 35 to 477,
    // which stays inside the map that at() reads unchecked.
    for (int x0 : {41, 271}) {
        int flat = 0, cells = 0;
        for (int z = 41; z <= 471; ++z)
            for (int x = x0; x <= x0 + 200; ++x) {
                ++cells;
                // Flat: base grass with base grass 6 units around (the smoothing reaches 5).
                bool ok = true;
                // Steps of 6 look at nine points, the cell itself and eight around it, not at
                // every cell between them.
                for (int d = -6; d <= 6 && ok; d += 6)
                    for (int e = -6; e <= 6 && ok; e += 6) ok = at(x + d, z + e) == base;
                flat += ok;
            }
        // Doubling flat avoids a rounded division: of 86631 cells at least 43316 must be flat.
        EXPECT_GT(flat * 2, cells) << "strip from x " << x0;
    }
    std::vector<int> heights;
    for (uint32_t c : layoutColours(layout))
        if (groundClassOf(c) == GroundGrass) heights.push_back(heightByteOf(c));
    EXPECT_GE(heights.size(), 4u) << "hills of several heights";
}

} // namespace
