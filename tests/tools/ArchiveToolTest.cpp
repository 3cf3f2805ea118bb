/*
 * Checks the picture archive from its smallest coding up: compact numbers, JPEGs with a shared
 * header, alpha runs, raw codes, then whole archives. Pictures of seeded random colours are
 * encoded by the tools' code and decoded by the separate readers in archive_reference or by
 * libjpeg, so a mistake that an encoder shares with its own reader still shows. Raw pictures go
 * through expectRawMatches, which knows where that coding may shift a colour or soften an opaque
 * pixel. The last test encodes nothing: it joins the part files in KORVANE_DATA_DIR, which must
 * exist before it runs.
 */
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "support/JpegEncode.h"
#include "tests/tools/ArchiveDecoding.h"
#include "tests/tools/ArchiveReference.h"
#include "tools/formats/ArchiveJpeg.h"
#include "tools/formats/CompactNumber.h"
#include "tools/formats/PictureArchive.h"
#include "tools/formats/PictureCodes.h"

namespace ref = archive_reference;
using ref::decodeJpeg;
using ref::entryJpeg;
using ref::readFile;

namespace {

// A picture of random 15-bit colours whose alpha follows `alphaAt`.
template <typename AlphaAt> RgbaImage randomPicture(int w, int h, uint32_t seed, AlphaAt alphaAt) {
    // One generator feeds both the colours and alphaAt, so a seed repeats the same picture from
    // run to run, and an alphaAt that draws numbers also changes the colours after it.
    std::mt19937 random(seed);
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A few colours only, so the ring gets reused.
            uint32_t colour = (random() % 7) * 0x243018u + ((random() % 3) ? 0 : random() & 0xF8F8F8u);
            // The mask keeps the top five bits of each channel, which is all that expand15 can
            // give back: 0x243018 is stored as 0x203018.
            image.set(x, y, colour & 0xF8F8F8u, alphaAt(x, y, random));
        }
    return image;
}

// Checks decoded raw pixels against the quantised source: modes exact, colours
// exact (modes 1, 2, 4, 6, 7) or within 3 steps (modes 3, 5); `softened` opaque
// source pixels may come out at mode 6.
void expectRawMatches(const RgbaImage& image, const std::vector<uint32_t>& pixels, int softened) {
    int seenSoftened = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        int mode = blendModeOfAlpha(p[3]);
        // A pixel word has the blend mode in its top three bits and a run count in the next five,
        // so a top byte of 0xE5 is mode 7 with count 5.
        int decodedMode = int(pixels[i] >> 29);
        uint32_t colour = ref::expand15(rgb15OfColour(p[0], p[1], p[2]));
        // From here on a softened pixel counts as mode 6, so its colour is compared with 3/4 of
        // the source and not with the full colour.
        if (mode == 7 && decodedMode == 6) {
            ++seenSoftened;
            mode = 6;
        }
        // A failed ASSERT leaves this helper only; the test that called it carries on with its
        // next statement.
        ASSERT_EQ(decodedMode, mode) << "pixel " << i;
        if (mode == 0) continue;
        uint32_t want = ref::alphaFraction(colour, mode), got = pixels[i] & 0xFFFFFF;
        // decodeRaw scales an explicit pixel by 1/2 at level 3 and 3/4 at level 5, while the
        // wanted shares are 3/8 and 5/8, so a different colour has to stand in. Colours step by 8,
        // so results step by 4 or 6 and can miss by up to 3.
        int tolerance = (mode == 3 || mode == 5) ? 3 : 0;
        for (int shift = 0; shift <= 16; shift += 8)
            ASSERT_LE(std::abs(int((want >> shift) & 255) - int((got >> shift) & 255)), tolerance)
                << "pixel " << i << " mode " << mode;
    }
    EXPECT_EQ(seenSoftened, softened);
}

TEST(CompactNumber, RoundTripsAtEveryLength) {
    struct Case {
        // Each byte carries seven bits, so the length grows just past 127, 16383, 2097151 and
        // 268435455; the cases sit on both sides of these steps. 128, for example, is 0x81 0x00.
        uint32_t value;
        int length;
    } cases[] = {{0, 1},     {1, 1},       {127, 1},     {128, 2},        {16383, 2},
                 {16384, 3}, {2097151, 3}, {2097152, 4}, {268435455, 4},  {268435456, 5},
                 {0x6A, 1},  {32768, 3},   {8888, 2},    {0xFFFFFFFFu, 5}};
    for (const Case& c : cases) {
        // The byte already in the vector shows that the number is appended after existing data,
        // and makes the reads below start at a position other than 0.
        std::vector<uint8_t> bytes = {0x55};
        appendCompactNumber(bytes, c.value);
        ASSERT_EQ(int(bytes.size()) - 1, c.length) << c.value;
        EXPECT_EQ(compactNumberLength(c.value), c.length);
        size_t pos = 1;
        uint32_t back = 0;
        ASSERT_TRUE(readCompactNumber(bytes.data(), bytes.size(), pos, back));
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(pos, bytes.size());
        // The format's own reading, as the game does it.
        pos = 1;
        // Unlike a failed readCompactNumber, this reader moves its position even when it fails, so
        // the position is set back to 1 before each read.
        ASSERT_TRUE(ref::number(bytes, pos, back));
        EXPECT_EQ(back, c.value);
        // Cut short, it does not read.
        pos = 1;
        // Without its last byte a one-byte number has nothing left to read, and a longer one ends
        // on a byte with the high bit set. Both must fail and leave the position where it was.
        EXPECT_EQ(readCompactNumber(bytes.data(), bytes.size() - 1, pos, back), false);
        EXPECT_EQ(pos, 1u);
    }
    // The first five bytes all have the high bit set, so the number would need a sixth, one more
    // than any 32-bit value takes.
    std::vector<uint8_t> six = {0x81, 0x80, 0x80, 0x80, 0x80, 0x00};
    size_t pos = 0;
    uint32_t value = 0;
    EXPECT_FALSE(readCompactNumber(six.data(), six.size(), pos, value));
}

TEST(ArchiveJpeg, OurPicturesShareOneHeaderAndOthersAreRejected) {
    std::vector<uint8_t> first, second, third;
    std::string error;
    RgbaImage a = randomPicture(64, 64, 1, [](int, int, auto&) { return 255; });
    RgbaImage b = randomPicture(320, 240, 2, [](int, int, auto&) { return 255; });
    RgbaImage c = randomPicture(17, 5, 3, [](int, int, auto&) { return 255; });
    ASSERT_TRUE(encodeArchiveJpeg(a, kArchiveJpegQuality, first, error)) << error;
    ASSERT_TRUE(encodeArchiveJpeg(b, kArchiveJpegQuality, second, error)) << error;
    ASSERT_TRUE(encodeArchiveJpeg(c, kArchiveJpegQuality, third, error)) << error;
    EXPECT_TRUE(checkArchiveJpegLayout(first, 64, 64, error)) << error;
    EXPECT_TRUE(checkArchiveJpegLayout(second, 320, 240, error)) << error;
    EXPECT_TRUE(checkArchiveJpegLayout(third, 17, 5, error)) << error;
    // Entries after the first are stored without these leading bytes, and entryJpeg copies them
    // from the first entry. The headers must therefore agree in everything but the picture size,
    // which it patches in.
    EXPECT_TRUE(sameSharedJpegHeader(first.data(), second.data()));
    EXPECT_TRUE(sameSharedJpegHeader(first.data(), third.data()));
    EXPECT_FALSE(checkArchiveJpegLayout(first, 64, 65, error));

    std::vector<uint8_t> otherQuality;
    ASSERT_TRUE(encodeArchiveJpeg(a, 60, otherQuality, error));
    // Another quality changes the quantisation tables but not where things lie, so the layout
    // check passes and only the header comparison can tell the two apart.
    EXPECT_TRUE(checkArchiveJpegLayout(otherQuality, 64, 64, error)) << error;
    EXPECT_FALSE(sameSharedJpegHeader(first.data(), otherQuality.data()));

    // JPEGs made with settings that break the shared layout.
    struct Variant {
        const char* what;
        void (*apply)(jpeg_compress_struct&);
    } variants[] = {
        {"optimised Huffman tables", [](jpeg_compress_struct& i) { i.optimize_coding = TRUE; }},
        {"restart markers", [](jpeg_compress_struct& i) { i.restart_interval = 4; }},
        {"progressive", [](jpeg_compress_struct& i) { jpeg_simple_progression(&i); }},
        {"grayscale", [](jpeg_compress_struct& i) { jpeg_set_colorspace(&i, JCS_GRAYSCALE); }},
        {"no JFIF marker", [](jpeg_compress_struct& i) { i.write_JFIF_header = FALSE; }},
    };
    std::vector<uint8_t> rgb(64 * 64 * 3);
    // The JPEG input has three bytes a pixel, so the alpha byte of each source pixel is left out.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) std::memcpy(&rgb[size_t(y * 64 + x) * 3], a.at(x, y), 3);
    for (const Variant& v : variants) {
        // The quality is the archive's own and is set before the variant is applied, so a
        // rejection comes from the variant's one setting and not from other tables.
        std::vector<uint8_t> jpeg = encodeRgbJpeg(rgb, 64, 64, [&v](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, kArchiveJpegQuality, TRUE);
            v.apply(info);
        });
        EXPECT_FALSE(checkArchiveJpegLayout(jpeg, 64, 64, error)) << v.what;
    }
}

TEST(PictureCodes, AlphaQuantisesToTheEightModes) {
    // The values lie close to the steps: 15 is still mode 0 and 16 is mode 1, while 223 stays at
    // mode 6 and full opacity begins at 224.
    struct Case {
        int alpha, mode;
    } cases[] = {{0, 0},   {15, 0},  {16, 1},  {32, 1},  {64, 2},  {96, 3}, {128, 4},
                 {159, 5}, {191, 6}, {208, 6}, {223, 6}, {224, 7}, {255, 7}};
    for (const Case& c : cases) EXPECT_EQ(blendModeOfAlpha(uint8_t(c.alpha)), c.mode) << c.alpha;
    // Other tests build their alpha from alphaOfBlendMode and expect the same mode back, so each
    // mode must survive this round trip.
    for (int m = 0; m < 8; ++m) EXPECT_EQ(blendModeOfAlpha(alphaOfBlendMode(m)), m);
}

TEST(PictureCodes, AlphaRunsCoverEveryPixelWithItsLevel) {
    // Runs of every level, some longer than one code, crossing row ends.
    RgbaImage image(37, 11);
    std::mt19937 random(5);
    std::vector<int> modes;
    for (int i = 0; i < 37 * 11;) {
        // A code covers at most 32 pixels, so a run of 70 needs at least three, such as 32, 32 and
        // 6. The inner loop cuts the last run at the end of the picture.
        int mode = int(random() % 8), run = 1 + int(random() % 70);
        for (int k = 0; k < run && i < 37 * 11; ++k, ++i) {
            image.rgba[size_t(i) * 4 + 3] = alphaOfBlendMode(mode);
            modes.push_back(mode);
        }
    }
    std::vector<uint8_t> codes = encodeAlphaRuns(image);
    std::vector<int> decoded;
    ASSERT_TRUE(ref::decodeAlphaModes(codes, modes.size(), decoded));
    EXPECT_EQ(decoded, modes);
    // A whole 32-pixel run is the code with length 0.
    RgbaImage clear(32, 1);
    // The length field has five bits, so 32 does not fit and is written as 0; with level 0 in the
    // low three bits the whole byte is 0.
    EXPECT_EQ(encodeAlphaRuns(clear), std::vector<uint8_t>{0x00});
}

TEST(PictureCodes, RawPicturesDecodeToTheirPixels) {
    struct Case {
        const char* what;
        int w, h;
        int (*alpha)(int x, int y, std::mt19937& random);
        // A negative count means that the number of softened pixels is not fixed in advance; the
        // report is then checked only against the decoded pixels.
        int softened;
    } cases[] = {
        {"opaque", 40, 3, [](int, int, std::mt19937&) { return 255; }, 0},
        {"long transparent runs", 70, 9,
         [](int x, int y, std::mt19937&) { return (x + y * 7) % 67 < 50 ? 0 : 255; }, 0},
        {"translucent levels", 23, 17,
         [](int x, int y, std::mt19937&) { return int(alphaOfBlendMode((x + y) % 8)); }, 0},
        {"exact levels and runs", 31, 29,
         [](int x, int y, std::mt19937& random) {
             int r = int(random() % 10);
             // These alphas fall on modes 0, 1, 2, 4, 6 and 7, where expectRawMatches allows no
             // colour difference at all.
             static const int levels[] = {0, 0, 0, 32, 64, 128, 191, 255, 255, 255};
             (void)x;
             (void)y;
             return levels[r];
         },
         -1},
    };
    for (const Case& c : cases) {
        RgbaImage image = randomPicture(c.w, c.h, 9, c.alpha);
        RawPictureReport report;
        std::vector<uint8_t> codes = encodeRawPicture(image, &report);
        // 134 also opens a long transparent run, followed by a length byte; decodeRaw takes it as
        // the end only when it is the last byte.
        ASSERT_EQ(codes.back(), 134) << c.what;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(ref::decodeRaw(codes, size_t(c.w) * size_t(c.h), pixels)) << c.what;
        if (c.softened >= 0) {
            EXPECT_EQ(report.softenedPixels, c.softened) << c.what;
        }
        expectRawMatches(image, pixels, report.softenedPixels);
    }
}

TEST(PictureCodes, RawRunCountsAndTheSingleTransparentPixel) {
    // A 40-pixel opaque run: run counts 31 on the first 9, then 30 down to 0.
    RgbaImage row = randomPicture(40, 1, 4, [](int, int, std::mt19937&) { return 255; });
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(ref::decodeRaw(encodeRawPicture(row), 40, pixels));
    // The top byte is mode 7 in the high bits plus the count: 0xFF for pixels 0 to 8, 0xFE for
    // pixel 9, and down to 0xE0 for pixel 39.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(pixels[size_t(i)] >> 24, 0xE0u | uint32_t(i < 9 ? 31 : 39 - i)) << i;

    // One transparent pixel between opaque ones cannot end on a transparent
    // explicit pixel: the next opaque pixel comes out at 3/4 coverage.
    RgbaImage gap = randomPicture(5, 1, 4, [](int x, int, std::mt19937&) { return x == 2 ? 0 : 255; });
    RawPictureReport report;
    ASSERT_TRUE(ref::decodeRaw(encodeRawPicture(gap, &report), 5, pixels));
    // decodeRaw can leave a transparent run only through one explicit pixel, whose colour it
    // scales to 3/4 at most. Pixel 3 takes that place here, and pixel 4 is fully opaque again.
    EXPECT_EQ(report.softenedPixels, 1);
    EXPECT_EQ(pixels[2] >> 29, 0u);
    EXPECT_EQ(pixels[3] >> 29, 6u);
    expectRawMatches(gap, pixels, 1);
}

// Writes a small archive with every kind of entry and one spanning parts, and
// reads it back with the reference reader.
TEST(PictureArchive, EntriesReadBackAcrossParts) {
    PictureArchiveWriter writer;
    std::string error;
    auto opaque = [](int, int, std::mt19937&) { return 255; };
    std::vector<ArchivePicture> pictures(5);
    // The first entry has to be a JPEG, because its header serves every later 'j' entry.
    pictures[0] = {"first", 'j', 0, 0, randomPicture(64, 64, 1, opaque)};
    pictures[1] = {"soft", 'j', 16, 16, randomPicture(32, 32, 2, [](int x, int y, std::mt19937&) {
                       return int(alphaOfBlendMode((x / 4 + y / 4) % 8));
                   })};
    pictures[2] = {"noise", 'o', 0, 0, randomPicture(200, 100, 3, opaque)};
    pictures[3] = {"holes", 'r', 3, 4, randomPicture(20, 20, 4, [](int x, int y, std::mt19937&) {
                       return (x - 10) * (x - 10) + (y - 10) * (y - 10) < 64 ? 255 : 0;
                   })};
    pictures[4] = {"big", 'j', 0, 0, randomPicture(256, 256, 5, opaque)};
    for (const ArchivePicture& p : pictures) ASSERT_TRUE(writer.add(p, error)) << error;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(writer.finish(stream, error)) << error;
    auto parts = splitArchiveParts(stream);
    ASSERT_GE(parts.size(), 2u);
    for (size_t k = 0; k + 1 < parts.size(); ++k) EXPECT_EQ(parts[k].size(), kArchivePartSize);
    // Readers that collect the parts by number stop at the first empty one, so a stream must not
    // end in an empty part.
    EXPECT_GT(parts.back().size(), 0u);

    ref::Archive archive;
    ASSERT_TRUE(ref::readArchive(stream, archive));
    ASSERT_EQ(archive.entries.size(), pictures.size());
    EXPECT_LE(archive.tableEnd, kArchivePartSize);
    bool spans = false;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const ref::Entry& e = archive.entries[i];
        const ArchivePicture& p = pictures[i];
        // Names the picture in every failure below, including those raised inside
        // expectRawMatches, which knows only pixel numbers.
        SCOPED_TRACE(p.name);
        EXPECT_EQ(e.name, p.name);
        EXPECT_EQ(char(e.kind), p.kind);
        EXPECT_EQ(e.width, uint32_t(p.image.width));
        EXPECT_EQ(e.height, uint32_t(p.image.height));
        EXPECT_EQ(e.anchorX, uint32_t(p.anchorX));
        EXPECT_EQ(e.anchorY, uint32_t(p.anchorY));
        // The scratch number must cover the shared header plus the largest entry, the space needed
        // to put a JPEG back together.
        EXPECT_GE(archive.scratch, kSharedJpegHeaderSize + (e.end - e.start));
        // The end is one past the last byte, hence the minus one: an entry that stops exactly on a
        // part boundary does not span two parts.
        spans = spans || e.start / kArchivePartSize != (e.end - 1) / kArchivePartSize;
        size_t count = size_t(p.image.width) * size_t(p.image.height);
        if (p.kind == 'j') {
            int w = 0, h = 0;
            std::vector<uint8_t> rgb;
            ASSERT_TRUE(decodeJpeg(entryJpeg(stream, archive, i), w, h, rgb));
            ASSERT_EQ(w, p.image.width);
            ASSERT_EQ(h, p.image.height);
            if (p.image.fullyOpaque()) {
                EXPECT_EQ(e.alphaLength, 0u);
                long error = 0;
                for (size_t k = 0; k < count; ++k)
                    for (int c = 0; c < 3; ++c)
                        error += std::abs(int(rgb[k * 3 + size_t(c)]) - int(p.image.rgba[k * 4 + size_t(c)]));
                EXPECT_LT(double(error) / double(count * 3), 40.0); // random noise is JPEG's worst case
            } else {
                // The alpha runs are the last alphaLength bytes of the entry, behind the JPEG
                // data.
                std::vector<uint8_t> codes(stream.begin() + long(e.end - e.alphaLength),
                                           stream.begin() + long(e.end));
                std::vector<int> modes;
                ASSERT_TRUE(ref::decodeAlphaModes(codes, count, modes));
                for (size_t k = 0; k < count; ++k)
                    ASSERT_EQ(modes[k], blendModeOfAlpha(p.image.rgba[k * 4 + 3]));
            }
        } else {
            std::vector<uint8_t> codes(stream.begin() + long(e.dataStart), stream.begin() + long(e.end));
            std::vector<uint32_t> pixels;
            ASSERT_TRUE(ref::decodeRaw(codes, count, pixels));
            expectRawMatches(p.image, pixels, writer.entries()[i].softenedPixels);
        }
    }
    EXPECT_TRUE(spans);
}

TEST(PictureArchive, RefusesWhatTheFormatCannotHold) {
    auto solid = [](int w, int h, int alpha) {
        RgbaImage image(w, h);
        for (int i = 0; i < w * h; ++i) image.rgba[size_t(i) * 4 + 3] = uint8_t(alpha);
        return image;
    };
    std::string error;
    {
        PictureArchiveWriter writer;
        // The refused picture must not be kept either, so the writer is still without a first
        // entry and cannot finish.
        EXPECT_FALSE(writer.add({"raw first", 'r', 0, 0, solid(4, 4, 255)}, error));
        std::vector<uint8_t> stream;
        EXPECT_FALSE(writer.finish(stream, error));
    }
    PictureArchiveWriter writer;
    // A valid first entry comes before the refusals, so that each of them fails for its own reason
    // and not for the lack of a leading JPEG.
    ASSERT_TRUE(writer.add({"first", 'j', 0, 0, solid(8, 8, 255)}, error)) << error;
    EXPECT_FALSE(writer.add({"not opaque", 'o', 0, 0, solid(4, 4, 100)}, error));
    EXPECT_FALSE(writer.add({"empty", 'r', 0, 0, RgbaImage()}, error));
    EXPECT_FALSE(writer.add({"kind", 'x', 0, 0, solid(1, 1, 255)}, error));
    EXPECT_FALSE(writer.add({"anchor", 'o', -1, 0, solid(1, 1, 255)}, error));
    // The table stores a name's length in one byte, so 255 characters is the limit and 256 is one
    // too many.
    EXPECT_FALSE(writer.add({std::string(256, 'n'), 'o', 0, 0, solid(1, 1, 255)}, error));
    // Names that push the entry table past the first part.
    for (int i = 0; i < 130; ++i)
        ASSERT_TRUE(writer.add({std::string(255, 'a'), 'o', 0, 0, solid(1, 1, 255)}, error));
    std::vector<uint8_t> stream;
    EXPECT_FALSE(writer.finish(stream, error));
    EXPECT_NE(error.find("entry table"), std::string::npos) << error;
}

// The placeholder archive the build makes.
TEST(PictureArchive, BuiltArchiveHoldsTheGamesPictures) {
    std::vector<uint8_t> stream;
    size_t parts = 0;
    for (;; ++parts) {
        std::string path = std::string(KORVANE_DATA_DIR) + "/app" + std::to_string(parts) + ".bin";
        std::vector<uint8_t> part = readFile(path);
        if (part.empty()) break;
        if (!stream.empty()) {
            // The stream so far must be whole parts before another is added; only the last part
            // may be short.
            ASSERT_EQ(stream.size() % kArchivePartSize, 0u) << "short part before " << path;
        }
        stream.insert(stream.end(), part.begin(), part.end());
    }
    ASSERT_GE(parts, 2u);
    ref::Archive archive;
    ASSERT_TRUE(ref::readArchive(stream, archive));
    // The checks below index entries directly, up to number 43, so the count is asserted first.
    ASSERT_GE(archive.entries.size(), 47u);
    EXPECT_LE(archive.tableEnd, kArchivePartSize);

    // Pictures are looked up by position here, so adding or moving an entry in the archive's order
    // shifts these expectations.
    struct Want {
        size_t index;
        uint32_t width, height, anchorX, anchorY;
    } wants[] = {{0, 64, 64, 0, 0},    {6, 64, 64, 0, 0},    {9, 64, 64, 0, 0},    {15, 64, 64, 0, 0},
                 {16, 32, 32, 16, 16}, {28, 32, 32, 16, 16}, {29, 20, 20, 0, 0},   {31, 20, 20, 0, 0},
                 {32, 16, 16, 0, 0},   {35, 16, 16, 0, 0},   {36, 320, 240, 0, 0}, {37, 240, 320, 0, 0},
                 {38, 240, 320, 0, 0}, {43, 240, 320, 0, 0}};
    for (const Want& w : wants) {
        const ref::Entry& e = archive.entries[w.index];
        EXPECT_EQ(e.width, w.width) << w.index;
        EXPECT_EQ(e.height, w.height) << w.index;
        EXPECT_EQ(e.anchorX, w.anchorX) << w.index;
        EXPECT_EQ(e.anchorY, w.anchorY) << w.index;
    }
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 36, 37, 43}) {
        EXPECT_EQ(char(archive.entries[i].kind), 'j') << i;
        EXPECT_EQ(archive.entries[i].alphaLength, 0u) << i;
    }
    for (const char* name :
         {"sherman", "t34", "tiger", "truck", "sherman_track", "t34_track", "tiger_track"}) {
        auto found = std::find_if(archive.entries.begin(), archive.entries.end(),
                                  [&](const ref::Entry& e) { return e.name == name; });
        ASSERT_NE(found, archive.entries.end()) << name;
        EXPECT_EQ(found->width, found->height) << name;
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32.
        EXPECT_EQ(found->width & (found->width - 1), 0u) << name;
    }
    int kinds[4] = {}; // j opaque, j alpha, r, o
    bool spans = false;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const ref::Entry& e = archive.entries[i];
        EXPECT_GE(archive.scratch, kSharedJpegHeaderSize + (e.end - e.start)) << i;
        spans = spans || e.start / kArchivePartSize != (e.end - 1) / kArchivePartSize;
        if (e.kind == 'j') {
            ++kinds[e.alphaLength ? 1 : 0];
            int w = 0, h = 0;
            std::vector<uint8_t> rgb;
            std::vector<uint8_t> jpeg = entryJpeg(stream, archive, i);
            ASSERT_TRUE(decodeJpeg(jpeg, w, h, rgb)) << i;
            EXPECT_EQ(uint32_t(w), e.width) << i;
            EXPECT_EQ(uint32_t(h), e.height) << i;
            std::string error;
            // Entries after the first get their header from entry 0, so this also shows that the
            // shared header fits their own data and size.
            EXPECT_TRUE(checkArchiveJpegLayout(jpeg, w, h, error)) << i << ": " << error;
        } else {
            ++kinds[e.kind == 'r' ? 2 : 3];
            std::vector<uint8_t> codes(stream.begin() + long(e.dataStart), stream.begin() + long(e.end));
            std::vector<uint32_t> pixels;
            EXPECT_TRUE(ref::decodeRaw(codes, size_t(e.width) * e.height, pixels)) << i;
        }
    }
    // Both forms of JPEG entry and both raw kinds must appear at least twice, so the loop above
    // has run each decoding path on real entries.
    for (int kind = 0; kind < 4; ++kind) EXPECT_GE(kinds[kind], 2) << kind;
    EXPECT_TRUE(spans);
}

} // namespace
