/*
 * Builds small picture archives in a temporary data folder, opens them with Vilib and checks what
 * comes back: decoded pixels, lookups, cache purging and the behaviour on missing or undecodable
 * data. Expected pixels come from libjpeg, from the shared code decoders or from values worked out
 * by hand. The part files must be written before the library is opened, because opening already
 * reads the entry table and decodes entry 0. After that, pictures are decoded on request and stay
 * in the cache until they are freed or purged.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "media/PictureCodes.h"
#include "media/Vilib.h"
#include "runtime/Allocator.h"

namespace {

using namespace testfiles;

// Entry 0 is in the cache as soon as this returns, so a test that wants the messages of its
// decoding must start capturing output before the call.
Ref<Vilib> openLibrary(const char* name = "app") {
    return Ref<Vilib>(new Vilib(nullptr, String::fromCString(name)));
}

std::vector<uint32_t> pixelsOf(const Ref<Vpicture>& p) {
    std::vector<uint32_t> out;
    for (int k = 0; k < p->pixels.length; ++k) out.push_back(static_cast<uint32_t>(p->pixels[k]));
    return out;
}

// libjpeg's colours leave the top byte free. The library keeps alpha in its upper three bits and a
// run count in its lower five, so 0xFF000000 means alpha 7 with a run of 31.
std::vector<uint32_t> withTop(std::vector<uint32_t> colours, uint32_t top) {
    for (uint32_t& c : colours) c |= top;
    return colours;
}

// An archive of each kind of entry: JPEG entry 0, raw, opaque raw, JPEG with alpha, JPEG.
class SmallArchive : public ::testing::Test {
protected:
    void SetUp() override {
        jpeg0 = encodeJpeg(testImage(16, 8, 1), 16, 8);
        jpeg3 = encodeJpeg(testImage(8, 8, 2), 8, 8);
        jpeg4 = encodeJpeg(testImage(24, 16, 3), 24, 16);
        // Seven pixels: the colour 0x001F, two ring codes, three transparent pixels from 137 (134
        // + 3), and one pixel of alpha 3 with the colour 0x03E0.
        rawCodes = {0x00, 0x1F, 150, 150, 137, 130, 0x03, 0xE0};
        // Four pixels: 0x7C00, a ring code that repeats it, 0x03E0, and a ring code that repeats
        // that one.
        opaqueCodes = {0x7C, 0x00, 150, 0x03, 0xE0, 151};
        alpha = {0x00, 0x44, 0xC7};
        // Only entry 0 passes true as the last argument: it carries the JPEG header that the later
        // JPEG entries share, so it has to come first.
        entries = {{"title", jpegEntry(16, 8, jpeg0, {}, true)},
                   {"raw", rawEntry('r', 7, 1, rawCodes)},
                   {"solid", rawEntry('o', 2, 2, opaqueCodes)},
                   {"alpha", jpegEntry(8, 8, jpeg3, alpha, false)},
                   {"wide", jpegEntry(24, 16, jpeg4, {}, false)}};
        writeParts(folder, "app", archiveStream(entries));
    }
    DataFolder folder;
    Bytes jpeg0, jpeg3, jpeg4, rawCodes, opaqueCodes, alpha;
    std::vector<Entry> entries;
};

TEST_F(SmallArchive, EveryKindDecodes) {
    Ref<Vilib> library = openLibrary();
    ASSERT_EQ(library->entryCount, 5);
    // Part 0 is already open here, since the entry table and entry 0 were read from it.
    EXPECT_EQ(library->partNumber, 0);

    Ref<Vpicture> title = library->getPicture(0);
    EXPECT_EQ(title->kind, 'j');
    EXPECT_TRUE(title->opaque);
    EXPECT_EQ(title->width, 16);
    EXPECT_EQ(title->anchorX, 1);
    EXPECT_EQ(title->anchorY, 2);
    EXPECT_EQ(pixelsOf(title), withTop(decodeWithLibjpeg(jpeg0), 0xFF000000));
    // The shared header stays at the start of the load buffer.
    EXPECT_TRUE(std::equal(jpeg0.begin(), jpeg0.begin() + 163, library->scratch.data));

    // JPEG entries decode as libjpeg decodes the same bytes with the header put back.
    Ref<Vpicture> wide = library->getPicture(4);
    EXPECT_TRUE(wide->opaque);
    EXPECT_EQ(pixelsOf(wide), withTop(decodeWithLibjpeg(jpeg4), 0xFF000000));

    Ref<Vpicture> alphaPicture = library->getPicture(3);
    EXPECT_FALSE(alphaPicture->opaque);
    std::vector<uint32_t> expected = withTop(decodeWithLibjpeg(jpeg3), 0xFF000000);
    applyAlphaCodes(expected.data(), 64, alpha.data(), 3);
    EXPECT_EQ(pixelsOf(alphaPicture), expected);
    EXPECT_EQ(expected[0], 31u << 24);
    // 0xF7 is alpha 7 (7 << 5 is 0xE0) plus a run count of 23, the number of pixels after pixel 40
    // up to the last one, 63.
    EXPECT_EQ(expected[40] >> 24, 0xF7u);

    Ref<Vpicture> raw = library->getPicture(1);
    std::vector<uint32_t> rawExpected(7, 0);
    Bytes rawData = rawCodes;
    // The entry in the archive ends with a closing 134 that rawCodes lacks, so the direct decode
    // needs it added.
    rawData.push_back(134);
    decodeRawCodes(rawExpected.data(), 7, rawData.data(), static_cast<int32_t>(rawData.size()));
    EXPECT_EQ(pixelsOf(raw), rawExpected);
    EXPECT_FALSE(raw->opaque);
    // The colour is stored already scaled by its alpha: full green would be 0xF800, and at alpha 3
    // it is half of that, 0x7C00. The run count is 0.
    EXPECT_EQ(rawExpected[6], 3u << 29 | 0x7C00u);

    Ref<Vpicture> solid = library->getPicture(2);
    // An 'o' entry is reported as kind 'r'; only the opaque flag tells the two apart afterwards.
    EXPECT_EQ(solid->kind, 'r');
    EXPECT_TRUE(solid->opaque);
    // The run counts fall 3, 2, 1, 0 across both rows, so a run ends with the picture and not with
    // the row.
    EXPECT_EQ(pixelsOf(solid), (std::vector<uint32_t>{0xE3F80000, 0xE2F80000, 0xE100F800, 0xE000F800}));

    // Going back in the stream reopens the part and reads forward again; so does
    // the first read after closeFile.
    library->freePicture(1);
    EXPECT_EQ(pixelsOf(library->getPicture(1)), rawExpected);
    library->closeFile();
    EXPECT_EQ(library->partStream, nullptr);
    EXPECT_EQ(library->partNumber, -1);
    library->freePicture(4);
    EXPECT_EQ(pixelsOf(library->getPicture(4)), withTop(decodeWithLibjpeg(jpeg4), 0xFF000000));
}

TEST_F(SmallArchive, NamesAndNumbers) {
    Ref<Vilib> library = openLibrary();
    EXPECT_EQ(library->indexOf(String::fromCString("alpha")), 3);
    EXPECT_EQ(library->indexOf(String::fromCString("missing")), -1);
    EXPECT_EQ(library->getPicture(-1), nullptr);
    EXPECT_EQ(library->getPicture(5), nullptr);
    IntArray frame = IntArray::create(16);
    EXPECT_EQ(library->drawPicture(5, frame, 4, 4, 0, 0, 4, 4, 0, 0, 0x8000, 0, 0x8000), 0);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(library->drawPicture(0, frame, 4, 4, 0, 0, 4, 4, 0, 0, 0, 0, 0x8000), 1);
    // Unlike a purge, an explicit free also drops entry 0.
    library->freePictures(-3, 99); // outside numbers are ignored
    EXPECT_EQ(library->cache[0], nullptr);
}

TEST_F(SmallArchive, PurgeGivesSecondChanceAndKeepsEntryZero) {
    Ref<Vilib> library = openLibrary();
    library->getPicture(1);
    library->getPicture(2);
    // Both marked used: the first round clears the marks, the second frees.
    EXPECT_EQ(library->freeCache(1), 1);
    // The hand reaches entry 1 before entry 2, and one freed picture already covers the single
    // byte asked for.
    EXPECT_EQ(library->cache[1], nullptr);
    ASSERT_NE(library->cache[2], nullptr);
    // Entry 2 lost its mark in the first round, so it has no second chance left unless it is used
    // again.
    EXPECT_FALSE(library->cache[2]->used);
    EXPECT_EQ(library->clockHand, 1);
    // More than everything cached: all but entry 0 go, and the purge reports failure.
    EXPECT_EQ(library->freeCache(1 << 30), 0);
    EXPECT_EQ(library->cache[2], nullptr);
    EXPECT_NE(library->cache[0], nullptr);
    // After a purge, preload loads nothing.
    library->preload(1, 4);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(library->cache[i], nullptr) << i;
}

TEST_F(SmallArchive, DemotedPictureGoesFirst) {
    Ref<Vilib> library = openLibrary();
    library->preload(1, 4);
    for (int i = 1; i < 5; ++i) ASSERT_NE(library->cache[i], nullptr);
    library->demotePicture(3);
    // Entry 3 goes although entry 1, the first to go in the purge test above, is cached too.
    EXPECT_EQ(library->freeCache(1), 1);
    EXPECT_EQ(library->cache[3], nullptr);
    EXPECT_NE(library->cache[1], nullptr);
    EXPECT_NE(library->cache[4], nullptr);
}

TEST_F(SmallArchive, LowMemoryHookEmptiesTheCacheUntilDestroyed) {
    {
        Ref<Vilib> library = openLibrary();
        library->preload(1, 4);
        Ref<Vpicture> held = library->getPicture(4); // a holder keeps its picture alive
        // A size that cannot be allocated makes the allocator call the low-memory hook, which
        // purges the cache. The allocation still fails afterwards.
        EXPECT_EQ(allocZeroed(kUnrepresentableSize), nullptr);
        for (int i = 1; i < 5; ++i) EXPECT_EQ(library->cache[i], nullptr) << i;
        EXPECT_NE(library->cache[0], nullptr);
        EXPECT_TRUE(library->purged);
        EXPECT_EQ(held->width, 24);
    }
    // setLowMemoryHook returns the hook it replaces, so null here shows that the destructor took
    // the library's own hook away. A hook left behind would refer to a destroyed library.
    EXPECT_EQ(setLowMemoryHook(nullptr), nullptr); // removed with the library
}

// An entry crossing two part boundaries, and one whose head straddles the second.
TEST(Archive, EntriesAcrossPartBoundaries) {
    DataFolder folder;
    Bytes jpeg = encodeJpeg(testImage(8, 8, 1), 8, 8);
    // n two-byte colours, after one colour-0 ring pixel when `extra` (to reach odd lengths).
    auto colourOf = [](int k) {
        uint32_t v = static_cast<uint32_t>(k) & 0x7FFF;
        // Each 5-bit channel moves to the top of its byte. For example, 0x1111 splits into 4, 8
        // and 17 and becomes 0x204088.
        return (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3;
    };
    auto build = [&](int n, int extra) {
        Bytes codes;
        if (extra) codes.push_back(150);
        for (int k = 0; k < n; ++k) {
            // The mask keeps the first byte of a colour below 0x80, apart from codes such as 134
            // and 150.
            codes.push_back(static_cast<uint8_t>((k >> 8) & 0x7F));
            codes.push_back(static_cast<uint8_t>(k));
        }
        Bytes second(600, 150); // colour 0 from the empty ring
        return std::vector<Entry>{{"first", jpegEntry(8, 8, jpeg, {}, true)},
                                  {"long", rawEntry('r', static_cast<uint32_t>(n + extra), 1, codes)},
                                  {"next", rawEntry('o', 300, 2, second)}};
    };
    // Find the length that puts the next entry's head across 65536.
    auto startOfLast = [&](int count, int extra) {
        std::vector<Entry> entries = build(count, extra);
        // The stream ends with the data of entry 2, so subtracting that size gives the offset at
        // which the entry starts.
        return archiveStream(entries).size() - entries[2].data.size();
    };
    int n = 32000, extra = 0;
    // Each colour adds two bytes, so n alone reaches only offsets of one parity. When the start
    // stands at 65533, the one-byte ring pixel supplies the missing byte and the loop ends at
    // 65534.
    while (startOfLast(n, extra) < 65534) {
        extra = startOfLast(n, 1) == 65534 ? 1 : 0;
        if (!extra) ++n;
    }
    ASSERT_EQ(startOfLast(n, extra), 65534u) << "the head of entry 2 must straddle the boundary";
    int m = n + extra;
    // Below 32768 each k fits in 15 bits, so no two of the counted colours are equal and a
    // displaced byte cannot go unnoticed.
    ASSERT_LT(m, 32768);
    writeParts(folder, "app", archiveStream(build(n, extra)));

    Ref<Vilib> library = openLibrary();
    Ref<Vpicture> longPicture = library->getPicture(1);
    ASSERT_EQ(longPicture->pixels.length, m);
    for (int k = 0; k < m; k += 997) {
        // With the extra ring pixel in front, pixel k holds colour k - 1, and pixel 0 holds colour
        // 0.
        uint32_t colour = extra && k == 0 ? 0 : colourOf(k - extra);
        // The run count is the number of pixels that follow, capped at the 31 that five bits can
        // hold.
        uint32_t left = static_cast<uint32_t>(std::min(31, m - 1 - k));
        ASSERT_EQ(static_cast<uint32_t>(longPicture->pixels[k]), 0xE0000000u | left << 24 | colour) << k;
    }
    Ref<Vpicture> next = library->getPicture(2);
    EXPECT_EQ(next->width, 300);
    // 599 pixels follow the first one, so its count is capped at 31 and the top byte is 0xFF. None
    // follow the last, which leaves 0xE0.
    EXPECT_EQ(static_cast<uint32_t>(next->pixels[0]), 0xFF000000u);
    EXPECT_EQ(static_cast<uint32_t>(next->pixels[599]), 0xE0000000u);
}

TEST(Archive, MissingPartFailsReads) {
    DataFolder folder;
    Bytes jpeg = encodeJpeg(testImage(8, 8, 1), 8, 8);
    std::vector<Entry> entries = {{"first", jpegEntry(8, 8, jpeg, {}, true)},
                                  {"big", rawEntry('r', 20000, 1, Bytes(40000, 0x11))},
                                  {"lost", rawEntry('r', 2, 1, {150, 150})}};
    writeParts(folder, "app", archiveStream(entries));
    folder.remove("app1.bin");
    Ref<Vilib> library = openLibrary();
    // The entry table lies in part 0, so the count is right even with a later part gone.
    ASSERT_EQ(library->entryCount, 3);
    Ref<Vpicture> lost = library->getPicture(2);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->pixels.data, nullptr); // its numbers read as -1: no size, no pixels
    EXPECT_EQ(library->partStream, nullptr);
    EXPECT_EQ(library->readNumber(), -1);
    // The entry cut by the missing part keeps what part 0 held.
    Ref<Vpicture> big = library->getPicture(1);
    ASSERT_EQ(big->pixels.length, 20000);
    EXPECT_EQ(static_cast<uint32_t>(big->pixels[0]), 0xFF204088u); // 15-bit 0x1111
    // Pixels whose codes were never read stay 0, without even the alpha bits of an opaque black
    // pixel.
    EXPECT_EQ(big->pixels[19999], 0);
}

TEST(Archive, JpegSizeMismatchIsReportedAndDecoded) {
    DataFolder folder;
    Bytes jpeg = encodeJpeg(testImage(16, 16, 4), 16, 16);
    // A comment segment after the start marker moves the frame header off its usual place.
    // The size bytes then land inside a quantisation table.
    Bytes moved = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x0A, 'k', 'o', 'r', 'v', 'a', 'n', 'e', '!'};
    // Skipping two bytes drops the image's own start marker, which the new prefix already has. The
    // frame header ends up 12 bytes further on: two marker bytes, two length bytes and eight
    // characters.
    moved.insert(moved.end(), jpeg.begin() + 2, jpeg.end());
    writeParts(folder, "app", archiveStream({{"odd", jpegEntry(8, 8, moved, {}, true)}}));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Ref<Vilib> library = openLibrary();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "jpegDecode width height mismatch\n");
    // Beside the console line the game has always printed, the diagnostic names the file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: data file " + folder.path +
                  "/app0.bin: picture 'odd' (entry 0) is 8 x 8 but its JPEG is 16 x 16\n");
    Ref<Vpicture> picture = library->getPicture(0);
    // The entry's 8 x 8 decides the size of the array, not the 16 x 16 of the JPEG.
    ASSERT_EQ(picture->pixels.length, 64);
    EXPECT_EQ(static_cast<uint32_t>(picture->pixels[63]) >> 24, 0xFFu);
}

TEST(Archive, UndecodableJpegLeavesThePictureBlank) {
    DataFolder folder;
    Bytes notJpeg(700, 0x5A);
    writeParts(
        folder, "app",
        archiveStream({{"bad", jpegEntry(8, 8, notJpeg, {}, true)}, {"raw", rawEntry('o', 1, 1, {150})}}));
    testing::internal::CaptureStderr();
    Ref<Vilib> library = openLibrary();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("picture 'bad' (entry 0) left blank"),
              std::string::npos);
    Ref<Vpicture> bad = library->getPicture(0);
    // A failed decode still leaves a full array of zeros, unlike a picture whose size could not be
    // read, which has no array at all.
    ASSERT_EQ(bad->pixels.length, 64);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(bad->pixels[k], 0);
    // A broken entry 0 does not stop later entries from decoding. This single pixel is opaque
    // black with a run count of 0.
    EXPECT_EQ(static_cast<uint32_t>(library->getPicture(1)->pixels[0]), 0xE0000000u);
}

TEST(Archive, EmptyPicturesAndMissingArchive) {
    DataFolder folder;
    {
        Ref<Vilib> library = openLibrary("none");
        // An archive that does not exist acts as an empty one: lookups return null and a purge
        // finds nothing to free.
        EXPECT_EQ(library->entryCount, 0);
        EXPECT_EQ(library->getPicture(0), nullptr);
        EXPECT_EQ(library->freeCache(100), 0);
    }
    writeParts(folder, "app",
               archiveStream({{"e", rawEntry('r', 0, 5, {150})}, {"f", rawEntry('o', 7, 0, {})}}));
    Ref<Vilib> library = openLibrary();
    // A zero in either dimension still yields a picture object, so callers must check its pixels
    // and not just the returned reference.
    EXPECT_EQ(library->getPicture(0)->pixels.data, nullptr);
    EXPECT_EQ(library->getPicture(1)->pixels.data, nullptr);
}

} // namespace
