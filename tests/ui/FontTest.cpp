#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "runtime/Diagnostics.h"
#include "support/KeptInputs.h"
#include "ui/Vfont.h"

namespace {

using uitest::putNumber;

// A two-glyph font: 'A' (code 65) is 3 columns wide, 'B' has no mask, 'C' is 2 wide.
std::vector<uint8_t> tinyFont() {
    std::vector<uint8_t> f;
    putNumber(f, 3);   // space width
    putNumber(f, 4);   // line height
    putNumber(f, 3);   // reserved
    putNumber(f, 65);  // first
    putNumber(f, 67);  // last
    putNumber(f, 2);   // 'A': two mask bytes
    putNumber(f, 3);   //      width 3
    putNumber(f, 0);   // 'B': no mask
    putNumber(f, 1);   // 'C': one mask byte
    putNumber(f, 2);   //      width 2
    putNumber(f, 3);   // total mask bytes
    f.push_back(0x3F); // 'A': a full row of three
    f.push_back(0x37); //      then three half pixels
    f.push_back(0x40); // 'C': four empty pixels
    return f;
}

using Font = uitest::DataFolderTest;

TEST_F(Font, LoadsMetricsAndWidths) {
    write("t.bin", tinyFont());
    Ref<Vfont> font(new Vfont());
    ASSERT_EQ(font->load("t.bin"), 1);
    EXPECT_EQ(font->lineHeight(), 4);
    EXPECT_EQ(font->tabWidth, 21);
    struct Case {
        int32_t c, width;
    };
    for (Case c : {Case{'A', 3}, Case{'B', 0}, Case{'C', 2}, Case{' ', 3}, Case{'@', 0}, Case{-56, 0}})
        EXPECT_EQ(font->charWidth(c.c), c.width) << c.c;
    EXPECT_EQ(font->tabAdvance(0), 21);
    EXPECT_EQ(font->tabAdvance(5), 16);
    EXPECT_EQ(font->tabAdvance(21), 21);
    EXPECT_EQ(font->textWidth(String::fromCString("A\tC").get()), 21 + 2);
    EXPECT_EQ(font->load("missing.bin"), 0);
}

TEST_F(Font, DrawsCoverageShadowAndFade) {
    write("t.bin", tinyFont());
    Ref<Vfont> font(new Vfont());
    ASSERT_EQ(font->load("t.bin"), 1);
    IntArray frame = IntArray::create(8 * 8);
    for (int i = 0; i < 64; ++i) frame[i] = 0x00808080;
    font->drawChar('A', frame, 8, 8, 0, 0, 8, 8, 1 << 15, 1 << 15, static_cast<int32_t>(0xFFFFFFFF), 0x8000);
    EXPECT_EQ(static_cast<uint32_t>(frame[1 * 8 + 1]), 0xFFFFFFFFu); // full coverage writes every bit
    EXPECT_EQ(static_cast<uint32_t>(frame[1 * 8 + 3]), 0xFFFFFFFFu);
    EXPECT_EQ(frame[2 * 8 + 1], 0x7F7F7F + 0x404040); // half coverage: an exact 50 % blend
    EXPECT_EQ(frame[3 * 8 + 2], 0x606060);            // shadow of a half pixel: three quarters
    EXPECT_EQ(frame[0], 0x808080);                    // outside the glyph

    for (int i = 0; i < 64; ++i) frame[i] = 0;
    font->drawChar('A', frame, 8, 8, 0, 0, 8, 8, 0, 0, 0x00FFFFFF,
                   0x4000); // faded: 15 -> 7, 7 -> 3, no shadow
    EXPECT_EQ(frame[0], 0x7F7F7F);
    EXPECT_EQ(frame[8], ((0xFF * 3) >> 4) * 0x010101); // v = 7 * 0x4000 >> 15 = 3
    EXPECT_EQ(frame[2 * 8 + 1], 0);
}

TEST_F(Font, ClipsToTheRectangle) {
    write("t.bin", tinyFont());
    Ref<Vfont> font(new Vfont());
    ASSERT_EQ(font->load("t.bin"), 1);
    IntArray frame = IntArray::create(4 * 4);
    font->drawChar('A', frame, 4, 4, 1, 0, 2, 1, 0, 0, 0x00FFFFFF, 0x8000);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(frame[i], i == 1 ? 0x00FFFFFF : 0) << i;
}

TEST_F(Font, TruncatedAndBogusFilesStayInBounds) {
    std::vector<uint8_t> full = tinyFont();
    for (size_t cut = 0; cut < full.size(); ++cut) {
        write("t.bin", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(cut)));
        Ref<Vfont> font(new Vfont());
        font->load("t.bin");
        IntArray frame = IntArray::create(16);
        for (int c = 60; c < 70; ++c) font->drawChar(c, frame, 4, 4, 0, 0, 4, 4, 0, 0, -1, 0x8000);
    }
    // A mask table that claims more bytes than there are, and a zero width with a mask.
    std::vector<uint8_t> bogus;
    for (uint32_t v : {3u, 4u, 0u, 65u, 66u, 200u, 0u, 1u, 0u, 2u}) putNumber(bogus, v);
    bogus.push_back(0x11);
    bogus.push_back(0x22);
    write("t.bin", bogus);
    Ref<Vfont> font(new Vfont());
    ASSERT_EQ(font->load("t.bin"), 1);
    IntArray frame = IntArray::create(16);
    font->drawChar('A', frame, 4, 4, 0, 0, 4, 4, 0, 0, -1, 0x8000);
    font->drawChar('B', frame, 4, 4, 0, 0, 4, 4, 0, 0, -1, 0x8000);
}

TEST_F(Font, TheFirstDamageIsReportedOnceNamingTheFile) {
    std::vector<uint8_t> full = tinyFont();
    std::vector<uint8_t> wide;
    for (uint32_t v : {3u, 4u, 0u, 0u, 4000u}) putNumber(wide, v);
    std::vector<uint8_t> disagree = full;
    disagree[10] = 2; // the total says two mask bytes where the table gives three
    disagree.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason; // empty: nothing to say
    };
    const Case cases[] = {
        {"sound", full, ""},
        {"cut in the glyph table", std::vector<uint8_t>(full.begin(), full.begin() + 7),
         "cut short in its glyph table"},
        {"cut in the masks", std::vector<uint8_t>(full.begin(), full.end() - 1),
         "cut short: its masks take 3 bytes, 2 are there"},
        {"a table and masks that disagree", disagree, "its glyph table gives 3 bytes of masks, the file 2"},
        {"no font", wide, "not a font: characters 0 to 4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetReportedProblems();
        write("t.bin", c.bytes);
        testing::internal::CaptureStderr();
        Ref<Vfont> font(new Vfont());
        EXPECT_EQ(font->load("t.bin"), 1);
        std::string expected =
            c.reason.empty() ? ""
                             : "korvane: data file " + (folder / "t.bin").string() + ": " + c.reason + "\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
    forgetReportedProblems();
    testing::internal::CaptureStderr();
    Ref<Vfont> font(new Vfont());
    EXPECT_EQ(font->load("missing.bin"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: data file " + (folder / "missing.bin").string() + ": no such file\n");
}

// One glyph 8 columns wide: 0x0F fills 16 pixels (two rows), 0x30 skips three,
// 0x51 covers five more at coverage 1.
TEST_F(Font, RunsOfSixteenSkipsAndFaint) {
    write("t.bin", uitest::fontFile(3, 3, 'A', 'A', {{'A', 8, {0x0F, 0x30, 0x51}}}));
    Ref<Vfont> font(new Vfont());
    ASSERT_EQ(font->load("t.bin"), 1);
    IntArray frame = IntArray::create(9 * 4);
    auto at = [&](int x, int y) { return static_cast<uint32_t>(frame[y * 9 + x]); };
    for (int i = 0; i < frame.length; ++i) frame[i] = 0x00808080;
    font->drawChar('A', frame, 9, 4, 0, 0, 9, 4, 0, 0, static_cast<int32_t>(0xFFFFFFFF), 0x8000);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(at(x, 0), 0xFFFFFFFFu) << x;
        EXPECT_EQ(at(x, 1), 0xFFFFFFFFu) << x;
    }
    // Row 2: the run of 3 is skipped (only the shadow of row 1 shows), then five faint
    // pixels blend over that shadow: 0x40 + (0xBF * 1 >> 4).
    const uint32_t row2[9] = {0x808080, 0x404040, 0x404040, 0x4B4B4B, 0x4B4B4B,
                              0x4B4B4B, 0x4B4B4B, 0x4B4B4B, 0x404040};
    // Row 3: three-quarter shadows of the faint pixels.
    const uint32_t row3[9] = {0x808080, 0x808080, 0x808080, 0x808080, 0x606060,
                              0x606060, 0x606060, 0x606060, 0x606060};
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(at(x, 2), row2[x]) << x;
        EXPECT_EQ(at(x, 3), row3[x]) << x;
    }
    EXPECT_EQ(at(8, 1), 0x404040u); // half shadow of a full pixel

    for (int i = 0; i < frame.length; ++i) frame[i] = 0x00808080;
    font->drawChar('A', frame, 9, 4, 0, 0, 9, 4, 0, 0, static_cast<int32_t>(0xFFFFFFFF), 0x4000);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(x, 1), 0xBFBFBFu) << x; // 15 -> 7: an exact half blend
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(at(x, 2), 0x808080u) << x; // 1 -> 0: nothing drawn, and no shadow anywhere
        EXPECT_EQ(at(x, 3), 0x808080u) << x;
    }
    EXPECT_EQ(at(8, 0), 0x808080u);
}

} // namespace

namespace {
// Fonts that once broke the reader, kept and replayed.
TEST_F(Font, KeptMalformedFontsLoadWithinTheirBytes) {
    for (const KeptInput& kept : keptInputs("ui", "font-")) {
        const std::vector<uint8_t>& bytes = kept.bytes;
        write("kept.bin", bytes);
        Ref<Vfont> font(new Vfont());
        font->load("kept.bin");
        // A claimed mask length never allocates more than the file holds.
        EXPECT_LE(font->glyphData.length, static_cast<int32_t>(bytes.size())) << kept.name;
        IntArray frame = IntArray::create(16);
        for (int c = 33; c < 127; ++c) font->drawChar(c, frame, 4, 4, 0, 0, 4, 4, 0, 0, -1, 0x8000);
    }
}
} // namespace
