#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "ui/Vfont.h"

namespace {

void putNumber(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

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

class Font : public ::testing::Test {
protected:
    void SetUp() override {
        initRuntime();
        folder =
            std::filesystem::temp_directory_path() /
            (std::string("korvane-font-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        setProgramFolder(folder.string().c_str());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const char* name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::filesystem::path folder;
};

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

} // namespace
