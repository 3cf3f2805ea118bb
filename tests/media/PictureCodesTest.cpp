#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/PictureCodes.h"

namespace {

using Words = std::vector<uint32_t>;

// The decoded words; `fit` (when given) receives how the codes matched them.
Words decodeRaw(const std::vector<uint8_t>& codes, int count, CodesFit* fit = nullptr) {
    Words pixels(static_cast<size_t>(count) + 1, 0xDEADBEEF); // one guard word past the end
    for (int k = 0; k < count; ++k) pixels[static_cast<size_t>(k)] = 0;
    CodesFit result = decodeRawCodes(pixels.data(), count, codes.data(), static_cast<int32_t>(codes.size()));
    if (fit) *fit = result;
    EXPECT_EQ(pixels.back(), 0xDEADBEEF) << "wrote past the pixels";
    pixels.pop_back();
    return pixels;
}

uint32_t runWord(uint32_t mode, int left) {
    return mode << 29 | static_cast<uint32_t>(left < 31 ? left : 31) << 24;
}

TEST(AlphaCodes, RunLengthsModesAndCounts) {
    Words pixels(40, 0xFF808080);
    const uint8_t codes[] = {0x00, 0x17, 0x14, 0x0F}; // 32 transparent, 2 opaque, 2 at 4/8, 1 opaque
    Words exact = pixels;
    EXPECT_EQ(applyAlphaCodes(exact.data(), 37, codes, 4), CodesFit::Exact);
    EXPECT_EQ(applyAlphaCodes(pixels.data(), 40, codes, 4), CodesFit::EndedEarly);
    EXPECT_EQ(pixels[0], 31u << 24); // code 0 covers 32 pixels
    EXPECT_EQ(pixels[31], 0u);
    EXPECT_EQ(pixels[32], 0xE1808080u);
    EXPECT_EQ(pixels[33], 0xE0808080u);
    EXPECT_EQ(pixels[34], 0x81404040u);
    EXPECT_EQ(pixels[35], 0x80404040u);
    EXPECT_EQ(pixels[36], 0xE0808080u);
    EXPECT_EQ(pixels[37], 0xFF808080u); // not covered: unchanged
}

TEST(AlphaCodes, CodesPastThePixelsAreIgnored) {
    Words pixels(3, 0xFF112233);
    pixels.push_back(0xDEADBEEF);
    const uint8_t codes[] = {0x00, 0x00};
    EXPECT_EQ(applyAlphaCodes(pixels.data(), 3, codes, 2), CodesFit::RanPast);
    EXPECT_EQ(pixels[0], 31u << 24);
    EXPECT_EQ(pixels[3], 0xDEADBEEF);
}

TEST(RawCodes, OpaqueRunOfFortyCounts) {
    std::vector<uint8_t> codes = {0x7C, 0x00};         // red, 15-bit 0x7C00
    for (int k = 1; k < 40; ++k) codes.push_back(150); // ring entry 0
    codes.push_back(134);
    Words pixels = decodeRaw(codes, 40);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(pixels[k], 0xFFF80000u) << k;
    for (int k = 9; k < 40; ++k) EXPECT_EQ(pixels[k], 0xE0F80000u | static_cast<uint32_t>(39 - k) << 24) << k;
}

TEST(RawCodes, LongTransparentRunThenExplicitPixel) {
    // 134 x: (x >> 3) + 16 transparent pixels with blend level x & 7 = 3, one explicit pixel, the end.
    const uint8_t x = 0xA3; // run 20 + 16 = 36
    Words pixels = decodeRaw({134, x, 0x03, 0xE0, 134}, 37);
    for (int k = 0; k < 36; ++k) EXPECT_EQ(pixels[k], runWord(0, 35 - k)) << k;
    // 15-bit 0x03E0 is pure green 0x00F800; level 3 keeps half of it.
    EXPECT_EQ(pixels[36], 3u << 29 | 0x007C00u);
}

TEST(RawCodes, RingBlendLevelsAndShortRuns) {
    Words pixels = decodeRaw({0x00, 0x1F, // blue, into ring slot 0
                              0x7C, 0x1F, // magenta, slot 1
                              151,        // magenta again
                              130,        // blend level 3 for the next pixel
                              150,        // blue at half
                              137,        // 3 transparent
                              130,        // blend level 3 again
                              0x83, 0xE0, // explicit two-byte colour (bit 7 ignored): green
                              152, 134},  // green from slot 2
                             9);
    EXPECT_EQ(pixels[0], 0xE20000F8u);
    EXPECT_EQ(pixels[1], 0xE1F800F8u);
    EXPECT_EQ(pixels[2], 0xE0F800F8u);
    EXPECT_EQ(pixels[3], 3u << 29 | 0x7Cu);
    EXPECT_EQ(pixels[4], runWord(0, 2));
    EXPECT_EQ(pixels[6], runWord(0, 0));
    EXPECT_EQ(pixels[7], 3u << 29 | 0x007C00u);
    EXPECT_EQ(pixels[8], 0xE000F800u);
}

TEST(RawCodes, DataRunningPastThePixelsOrEndingEarlyStaysInside) {
    CodesFit fit;
    Words pixels = decodeRaw({0x00, 0x1F, 150, 150, 150, 150, 150, 134}, 3, &fit);
    EXPECT_EQ(pixels[0] >> 24, 0xE2u);
    EXPECT_EQ(fit, CodesFit::RanPast);
    pixels = decodeRaw({134, 0xFF, 150}, 10, &fit); // run longer than the picture, then nothing
    EXPECT_EQ(fit, CodesFit::RanPast);
    pixels = decodeRaw({0x00, 0x1F, 150}, 5, &fit); // no final code: the run still gets its counts
    EXPECT_EQ(pixels[0], 0xE10000F8u);
    EXPECT_EQ(pixels[1], 0xE00000F8u);
    EXPECT_EQ(pixels[2], 0u);
    EXPECT_EQ(fit, CodesFit::EndedEarly);
    decodeRaw({150, 150, 134}, 5, &fit); // the final code before the last pixel
    EXPECT_EQ(fit, CodesFit::EndedEarly);
}

// Writes a picture of opaque runs and (transparent run, explicit pixel) pairs as raw
// codes, and the picture pixel words the codes stand for.
struct RawPicture {
    std::vector<uint8_t> codes;
    Words words;
    std::vector<uint32_t> ring = std::vector<uint32_t>(106, 0);
    int ringIndex = 0;

    static uint32_t expand(uint32_t v) { return (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3; }
    void colour(uint32_t v15, bool explicitPixel) {
        uint32_t c = expand(v15);
        for (int k = 0; k < 106; ++k)
            if (ring[static_cast<size_t>(k)] == c && c != 0) {
                codes.push_back(static_cast<uint8_t>(150 + k));
                return;
            }
        // An explicit pixel's first byte may carry bit 7 while it stays below 150.
        bool mark = explicitPixel && (v15 >> 8 | 0x80) < 150;
        codes.push_back(static_cast<uint8_t>(v15 >> 8 | (mark ? 0x80 : 0)));
        codes.push_back(static_cast<uint8_t>(v15));
        ring[static_cast<size_t>(ringIndex)] = c;
        ringIndex = ringIndex == 105 ? 0 : ringIndex + 1;
    }
    void opaqueRun(const std::vector<uint32_t>& colours) {
        int n = static_cast<int>(colours.size());
        for (int k = 0; k < n; ++k) {
            colour(colours[static_cast<size_t>(k)], false);
            words.push_back(runWord(7, n - 1 - k) | expand(colours[static_cast<size_t>(k)]));
        }
    }
    void transparentCode(int n) {
        if (n >= 16) {
            codes.push_back(134);
            codes.push_back(static_cast<uint8_t>((n - 16) << 3)); // level 0, replaced below
        } else {
            codes.push_back(static_cast<uint8_t>(134 + n));
        }
        for (int k = 0; k < n; ++k) words.push_back(runWord(0, n - 1 - k));
    }
    void explicitPixel(int level, uint32_t v15) {
        codes.push_back(static_cast<uint8_t>(127 + level));
        colour(v15, true);
        uint32_t c = expand(v15);
        uint32_t part = level == 1   ? (c >> 3 & 0x1F1F1F)
                        : level == 2 ? (c >> 2 & 0x3F3F3F)
                        : level <= 4 ? (c >> 1 & 0x7F7F7F)
                                     : (c >> 1 & 0x7F7F7F) + (c >> 2 & 0x3F3F3F);
        words.push_back(static_cast<uint32_t>(level) << 29 | part);
    }
};

TEST(RawCodes, SeededPicturesDecodeToTheirWords) {
    std::mt19937 random(99);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        RawPicture picture;
        std::vector<uint32_t> palette;
        for (int k = 0; k < 12; ++k) palette.push_back(static_cast<uint32_t>(pick(1, 0x7FFF)));
        bool opaqueNext = pick(0, 1) != 0;
        for (int segment = pick(1, 8); segment > 0; --segment, opaqueNext = !opaqueNext) {
            if (opaqueNext) {
                std::vector<uint32_t> run;
                for (int k = pick(1, 70); k > 0; --k)
                    run.push_back(palette[static_cast<size_t>(pick(0, 11))]);
                picture.opaqueRun(run);
            } else {
                for (int k = pick(1, 3); k > 0; --k) picture.transparentCode(pick(1, 47));
                picture.explicitPixel(pick(1, 6), palette[static_cast<size_t>(pick(0, 11))]);
            }
        }
        picture.codes.push_back(134);
        int count = static_cast<int>(picture.words.size());
        CodesFit fit;
        ASSERT_EQ(decodeRaw(picture.codes, count, &fit), picture.words) << "round " << round;
        ASSERT_EQ(fit, CodesFit::Exact) << "round " << round;
        // However they are made, sound codes stay inside the bound the library believes.
        ASSERT_LE(count, kRawPixelsPerByte * static_cast<int>(picture.codes.size())) << "round " << round;
    }
}

} // namespace
