#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Battlefield.h"
#include "math/SineTable.h"
#include "support/KeptInputs.h"
#include "ui/Vswf.h"

namespace {

constexpr fixed kUnit = 0x8000;

// SWF bytes written field by field: bit fields most significant bit first, aligned
// little-endian integers, as the published format has them.
class SwfBytes {
public:
    SwfBytes& ub(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            if (m_bits == 0) bytes.push_back(0);
            bytes.back() |= static_cast<uint8_t>(((v >> i) & 1) << (7 - m_bits));
            m_bits = (m_bits + 1) & 7;
        }
        return *this;
    }
    SwfBytes& sb(int n, int32_t v) {
        return ub(n, static_cast<uint32_t>(v) & (n == 32 ? ~0u : (1u << n) - 1));
    }
    SwfBytes& align() {
        m_bits = 0;
        return *this;
    }
    SwfBytes& u8(uint32_t v) {
        align();
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    SwfBytes& u16(uint32_t v) { return u8(v & 0xFF).u8(v >> 8); }
    SwfBytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    SwfBytes& rgb(uint32_t c) { return u8(c >> 16).u8((c >> 8) & 0xFF).u8(c & 0xFF); }
    SwfBytes& rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        align().ub(5, 16);
        return sb(16, x0).sb(16, x1).sb(16, y0).sb(16, y1).align();
    }
    SwfBytes& append(const std::vector<uint8_t>& more) {
        align();
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // A tag around `body`, in the long form when asked or when the body needs it.
    SwfBytes& tag(int code, const std::vector<uint8_t>& body, bool longForm = false) {
        if (longForm || body.size() >= 63)
            u16((code << 6) | 63).u32(static_cast<uint32_t>(body.size()));
        else
            u16((code << 6) | static_cast<uint32_t>(body.size()));
        return append(body);
    }

    // Shape records.
    SwfBytes& moveTo(int32_t x, int32_t y) { return ub(1, 0).ub(5, 1).ub(5, 16).sb(16, x).sb(16, y); }
    SwfBytes& styles(int fillBits, uint32_t f0, uint32_t f1) {
        return ub(1, 0).ub(5, 6).ub(fillBits, f0).ub(fillBits, f1);
    }
    SwfBytes& line(int32_t dx, int32_t dy) {
        ub(1, 1).ub(1, 1).ub(4, 14);
        if (dx && dy) return ub(1, 1).sb(16, dx).sb(16, dy);
        if (dx) return ub(1, 0).ub(1, 0).sb(16, dx);
        return ub(1, 0).ub(1, 1).sb(16, dy);
    }
    SwfBytes& curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
        return ub(1, 1).ub(1, 0).ub(4, 14).sb(16, cdx).sb(16, cdy).sb(16, adx).sb(16, ady);
    }
    SwfBytes& endShape() { return ub(1, 0).ub(5, 0).align(); }

    std::vector<uint8_t> bytes;

private:
    int m_bits = 0;
};

// The head of a shape body: id, bounds, `colours` solid fills (the 255 escape from 255
// on), no line styles, and the index widths.
SwfBytes shapeHead(const std::vector<uint32_t>& colours, int version = 0, int fillBits = 2) {
    SwfBytes s;
    s.u16(1).rect(0, 8192, 0, 8192);
    if (colours.size() >= 255)
        s.u8(255).u16(static_cast<uint32_t>(colours.size()));
    else
        s.u8(static_cast<uint32_t>(colours.size()));
    for (uint32_t c : colours) {
        s.u8(0).rgb(c);
        if (version == 3) s.u8(0x80);
    }
    s.u8(0).ub(4, static_cast<uint32_t>(fillBits)).ub(4, 0);
    return s;
}

// A whole file: the 512-unit frame (16 twips a unit), then the tags, then End.
std::vector<uint8_t> swfFile(const std::vector<std::pair<int, std::vector<uint8_t>>>& tags,
                             int32_t frameWidth = 8192, bool longTags = false) {
    SwfBytes f;
    f.u8('F').u8('W').u8('S').u8(8).u32(0).rect(0, frameWidth, 0, 8192).u16(12 << 8).u16(1);
    for (const auto& [code, body] : tags) f.tag(code, body, longTags);
    f.u16(0);
    f.bytes[4] = static_cast<uint8_t>(f.bytes.size());
    return f.bytes;
}

struct Line {
    fixed x0, y0, x1, y1;
    int32_t fillA, fillB;
    bool operator==(const Line& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && fillA == o.fillA && fillB == o.fillB;
    }
};
std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << "(" << l.x0 / double(kUnit) << "," << l.y0 / double(kUnit) << ")-(" << l.x1 / double(kUnit)
               << "," << l.y1 / double(kUnit) << ") " << l.fillA << "/" << l.fillB;
}

// A ground map that keeps the reader's calls.
class RecordingMap : public VpolyTerrain {
public:
    void addLine(fixed x0, fixed y0, fixed x1, fixed y1, int32_t fillA, int32_t fillB) override {
        lines.push_back({x0, y0, x1, y1, fillA, fillB});
        VpolyTerrain::addLine(x0, y0, x1, y1, fillA, fillB);
    }
    int32_t addValue(int32_t v) override {
        colours.push_back(v);
        return VpolyTerrain::addValue(v);
    }
    std::vector<Line> lines;
    std::vector<int32_t> colours;
};

class Swf : public uitest::DataFolderTest {
protected:
    // Reads `bytes` as the drawing "layout" into a fresh map; returns what stderr got.
    std::string render(const std::vector<uint8_t>& bytes, angle turn = 0) {
        write("layout", bytes);
        map = new RecordingMap();
        ::testing::internal::CaptureStderr();
        failed = !readBattlefieldDrawing(map.get(), "layout", turn);
        return ::testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        if (map) map->destroyTree();
        DataFolderTest::TearDown();
    }
    Ref<RecordingMap> map;
    bool failed = false;
};

TEST_F(Swf, LongTagsAreReadAndSkippedExactly) {
    // An unknown tag holding bytes that would read as an End tag and a shape, then the
    // shape itself in the long form.
    std::vector<uint8_t> junk(100, 0);
    junk[10] = 0x80;
    SwfBytes shape = shapeHead({0x003000});
    shape.moveTo(1600, 160).styles(2, 1, 0).line(0, 320).endShape();
    for (bool longShape : {false, true}) {
        SwfBytes f;
        f.u8('F').u8('W').u8('S').u8(8).u32(0).rect(0, 8192, 0, 8192).u16(0).u16(1);
        f.tag(9, junk).tag(2, shape.bytes, longShape).u16(0);
        EXPECT_EQ(render(f.bytes), "");
        EXPECT_FALSE(failed);
        EXPECT_EQ(map->colours, std::vector<int32_t>{0x003000});
        ASSERT_EQ(map->lines.size(), 1u) << longShape;
        EXPECT_EQ(map->lines[0], (Line{100 * kUnit, 10 * kUnit, 100 * kUnit, 30 * kUnit, 1, 0}));
        map->destroyTree();
        map = nullptr;
    }
}

TEST_F(Swf, FillStyleCountsOf255AndMoreForEveryShapeVersion) {
    struct Version {
        int code, version;
    };
    for (Version v : {Version{2, 0}, Version{22, 2}, Version{32, 3}}) {
        std::vector<uint32_t> colours;
        for (int i = 0; i < 300; ++i) colours.push_back(0x001000 * (1 + i % 3));
        SwfBytes shape = shapeHead(colours, v.version, 9);
        shape.moveTo(160, 160).styles(9, 299, 298).line(0, 160).endShape();
        render(swfFile({{v.code, shape.bytes}}));
        EXPECT_FALSE(failed) << v.code;
        ASSERT_EQ(map->colours.size(), 300u) << v.code;
        // Style 299 has colour 298, 0x002000 (region 2); style 298 0x001000 (region 1).
        // Version 3 reads RGBA.
        uint32_t alpha = v.version == 3 ? 0x80000000u : 0;
        EXPECT_EQ(static_cast<uint32_t>(map->colours[298]), alpha | 0x002000);
        ASSERT_EQ(map->lines.size(), 1u) << v.code;
        EXPECT_EQ(map->lines[0].fillA, 2) << v.code;
        EXPECT_EQ(map->lines[0].fillB, 1) << v.code;
        map->destroyTree();
        map = nullptr;
    }
}

TEST_F(Swf, EdgesMovesAndCurvesLandWhereTheDrawingSays) {
    SwfBytes shape = shapeHead({0x003000, 0x000020});
    shape.moveTo(160, 160).styles(2, 1, 2);
    shape.line(0, 320);     // vertical: only y moves
    shape.line(480, 0);     // horizontal
    shape.line(-160, 160);  // general
    shape.moveTo(320, 480); // from the origin, not from the pen
    shape.line(16, 32);
    shape.curve(800, 800, 800, 800); // the control point on the chord: one segment
    shape.curve(1600, 0, 0, 1600);   // a bent curve: split
    shape.endShape();
    render(swfFile({{2, shape.bytes}}));
    EXPECT_FALSE(failed);
    ASSERT_GE(map->lines.size(), 7u);
    std::vector<Line> first(map->lines.begin(), map->lines.begin() + 5);
    EXPECT_EQ(first, (std::vector<Line>{{10 * kUnit, 10 * kUnit, 10 * kUnit, 30 * kUnit, 1, 2},
                                        {10 * kUnit, 30 * kUnit, 40 * kUnit, 30 * kUnit, 1, 2},
                                        {40 * kUnit, 30 * kUnit, 30 * kUnit, 40 * kUnit, 1, 2},
                                        {20 * kUnit, 30 * kUnit, 21 * kUnit, 32 * kUnit, 1, 2},
                                        {21 * kUnit, 32 * kUnit, 121 * kUnit, 132 * kUnit, 1, 2}}));
    // The bent curve from (121, 132) bending towards (221, 132) to (221, 232): pieces
    // chained end to start, from its start to its end.
    std::vector<Line> pieces(map->lines.begin() + 5, map->lines.end());
    EXPECT_GT(pieces.size(), 4u);
    EXPECT_EQ(pieces.front().x0, 121 * kUnit);
    EXPECT_EQ(pieces.front().y0, 132 * kUnit);
    EXPECT_EQ(pieces.back().x1, 221 * kUnit);
    EXPECT_EQ(pieces.back().y1, 232 * kUnit);
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].x0, pieces[i - 1].x1);
        EXPECT_EQ(pieces[i].y0, pieces[i - 1].y1);
    }
}

TEST_F(Swf, AQuarterTurnMapsTheDrawingsXOntoTheMapsY) {
    SwfBytes shape = shapeHead({0x003000});
    shape.moveTo(4096 + 1600, 4096).styles(2, 1, 0).line(1600, 0).endShape();
    render(swfFile({{2, shape.bytes}}), 0x2000);
    ASSERT_EQ(map->lines.size(), 1u);
    // The drawing's x (1600 twips, then 3200) turns into map y: sine of the quarter
    // turn times 2048 map units per twip, about the map's centre.
    fixed perTwip = static_cast<fixed>((static_cast<int64_t>(fsin(0x2000)) * 2048) >> 15);
    EXPECT_EQ(map->lines[0], (Line{256 * kUnit, 256 * kUnit + perTwip * 1600, 256 * kUnit,
                                   256 * kUnit + perTwip * 3200, 1, 0}));
}

TEST_F(Swf, SegmentDistanceMeasuresToTheSegmentOnly) {
    Ref<Vswf> reader(new Vswf());
    struct Case {
        int32_t px, py, ax, ay, bx, by, distance;
    };
    for (Case c : {Case{0, 0, 0, 0, 10, 0, 0}, Case{10, 0, 0, 0, 10, 0, 0}, Case{5, 3, 0, 0, 10, 0, 9},
                   Case{5, 5, 2, 2, 2, 2, 0x7FFFFFFF}, Case{-1, 0, 0, 0, 10, 0, 0x7FFFFFFF},
                   Case{11, 0, 0, 0, 10, 0, 0x7FFFFFFF}, Case{30000, 30000, 0, 0, 60000, 60000, 0},
                   Case{3, 4, 3, 3, 3, 3, 0x7FFFFFFF}})
        EXPECT_EQ(reader->segmentDistance(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.distance)
            << c.px << "," << c.py << " to " << c.ax << "," << c.ay << "-" << c.bx << "," << c.by;
}

TEST_F(Swf, AMissingFileLeavesTheMapEmpty) {
    initRuntime();
    map = new RecordingMap();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    readBattlefieldDrawing(map.get(), "no-such-layout");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Could not open \n");
    // Beside the console line the game has always printed, the diagnostic says why.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "korvane: data file " + (folder / "no-such-layout").string() + ": no such file\n");
    EXPECT_EQ(map->valueCount, 1);
    EXPECT_EQ(map->regionAt(100 * kUnit, 100 * kUnit), 0);
}

// A small well-formed drawing: a base over the whole map, a pond and a curved hill.
std::vector<uint8_t> smallDrawing() {
    SwfBytes shape = shapeHead({0x003000, 0x000020, 0x004000});
    shape.moveTo(0, 0).styles(2, 0, 1).line(8191, 0).line(0, 8192).line(-8191, 0).line(0, -8192);
    shape.moveTo(1600, 1600).styles(2, 1, 2).line(800, 0).line(0, 800).line(-800, 0).line(0, -800);
    shape.moveTo(4800, 4800)
        .styles(2, 1, 3)
        .curve(800, -800, 800, 800)
        .curve(-800, 800, -800, -800)
        .endShape();
    return swfFile({{2, shape.bytes}});
}

TEST_F(Swf, ASmallDrawingReadsIntoRegions) {
    EXPECT_EQ(render(smallDrawing()), "");
    EXPECT_FALSE(failed);
    EXPECT_EQ(map->valueCount, 4);
    EXPECT_EQ(map->regionAt(50 * kUnit, 50 * kUnit), 1);
    EXPECT_EQ(map->regionAt(110 * kUnit, 120 * kUnit), 2);
    EXPECT_EQ(map->regionAt(330 * kUnit, 320 * kUnit), 3);
    EXPECT_EQ(map->regionAt(500 * kUnit, 500 * kUnit), 1);
}

// Whatever the bytes, reading ends, stays inside its tables and leaves a usable map.
void expectUsableMap(VpolyTerrain* map) {
    map->buildHeights();
    for (fixed x = 0; x < 512 * kUnit; x += 37 * kUnit)
        for (fixed z = 0; z < 512 * kUnit; z += 41 * kUnit) {
            int32_t r = map->regionAt(x, z);
            EXPECT_GE(r, 0);
            EXPECT_LT(r, 64);
            EXPECT_GE(heightAt(map, x, z), 0);
        }
}

TEST_F(Swf, EveryTruncationOfASmallDrawingEndsCleanly) {
    std::vector<uint8_t> whole = smallDrawing();
    for (size_t n = 0; n < whole.size(); ++n) {
        std::string said = render(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << n;
        expectUsableMap(map.get());
        map->destroyTree();
        map = nullptr;
    }
}

// Hostile drawings kept in tests/ui/inputs/swf-*: each is read within the reader's
// tables and in bounded time, and the reader says in one line what was wrong.
TEST_F(Swf, KeptMalformedDrawingsAreReadWithinBounds) {
    const std::map<std::string, std::string> said = {
        {"swf-70-fill-colours.swf", "more fill colours"},
        {"swf-huge-curves.swf", ""}, // well formed, only far outside the map
        {"swf-shape-past-tag.swf", "past the end of its tag"},
        {"swf-style-index-beyond-table.swf", "beyond its table"},
        {"swf-too-many-edges.swf", "more edges than the map holds"},
        {"swf-truncated-in-a-curve.swf", "ends before its End tag"},
        {"swf-zero-width-frame.swf", "no width"},
    };
    const std::vector<KeptInput> kept = keptInputs("ui", "swf-");
    for (const KeptInput& file : kept) {
        const std::string& name = file.name;
        ASSERT_TRUE(said.count(name)) << name << " is kept without saying what the reader makes of it";
        const std::vector<uint8_t>& bytes = file.bytes;
        auto began = std::chrono::steady_clock::now();
        std::string message = render(bytes);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << name << " hangs";
        const std::string& meant = said.at(name);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), meant.empty() ? 0 : 1)
            << name << ": " << message;
        EXPECT_NE(message.find(meant), std::string::npos) << name << ": " << message;
        const std::string prefix = "korvane: data file " + (folder / "layout").string() + ": ";
        EXPECT_TRUE(meant.empty() || message.rfind(prefix, 0) == 0) << message;
        expectUsableMap(map.get());
        map->destroyTree();
        map = nullptr;
    }
    EXPECT_EQ(kept.size(), said.size());
}

TEST_F(Swf, AFillTableLongerThanItsShapeIsRefusedBeforeItIsMade) {
    SwfBytes shape;
    shape.u16(1).rect(0, 8192, 0, 8192).u8(255).u16(65535).u8(0); // 65535 styles in one byte
    std::string said = render(swfFile({{2, shape.bytes}}));
    EXPECT_TRUE(failed);
    // Said where the count was read, not after reading on to the tag's end.
    EXPECT_NE(said.find("a shape runs past the end of its tag at byte 37;"), std::string::npos) << said;
    expectUsableMap(map.get());
}

TEST_F(Swf, SeventyColoursKeepTheFirstSixtyThree) {
    std::vector<uint32_t> colours;
    for (int i = 0; i < 70; ++i) colours.push_back(0x010101 * static_cast<uint32_t>(i + 1));
    SwfBytes shape = shapeHead(colours, 0, 7);
    shape.moveTo(0, 0)
        .styles(7, 0, 63)
        .line(0, 8192)
        .moveTo(160, 0)
        .styles(7, 0, 70)
        .line(0, 8192)
        .endShape();
    std::string said = render(swfFile({{2, shape.bytes}}));
    EXPECT_NE(said.find("more fill colours"), std::string::npos) << said;
    EXPECT_EQ(map->valueCount, 64);
    EXPECT_EQ(map->lines[0].fillB, 63);
    EXPECT_EQ(map->lines[1].fillB, 0) << "a colour beyond the table is the background";
}

} // namespace
