#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "media/JpegDecode.h"
#include "media/PictureCodes.h"
#include "media/Vilib.h"
#include "runtime/Diagnostics.h"
#include "support/KeptInputs.h"

// What a damaged or hostile picture archive may cost and what the library says
// about it: a picture gets pixels only when its bytes can describe them, the
// cached pixels stay within the budget, and the first damage is reported once,
// naming the part file.
namespace {

using namespace testfiles;

Ref<Vilib> openLibrary() {
    return Ref<Vilib>(new Vilib(nullptr, String::fromCString("app")));
}

// A small JPEG for entry 0, whose first 623 bytes every later JPEG entry shares.
Entry firstEntry() {
    return {"first", jpegEntry(8, 8, encodeJpeg(testImage(8, 8, 1), 8, 8), {}, true)};
}

// A JPEG entry of w x h claiming pixels from `bytes` bytes of (meaningless) scan data.
Entry claimingJpeg(const std::string& name, uint32_t w, uint32_t h, size_t bytes) {
    Bytes entry = entryHead('j', w, h);
    putNumber(entry, 0);
    entry.resize(entry.size() + bytes, 0);
    return {name, entry};
}

// A raw entry of w x h transparent pixels in the fewest honest codes: long runs
// of 47 (134 and its byte), then one short run for the rest.
Entry transparentRaw(const std::string& name, uint32_t w, uint32_t h) {
    Bytes codes;
    uint32_t left = w * h;
    for (; left >= 47; left -= 47) codes.insert(codes.end(), {134, 0xF8});
    if (left >= 16)
        codes.insert(codes.end(), {134, static_cast<uint8_t>((left - 16) << 3)});
    else if (left > 0)
        codes.push_back(static_cast<uint8_t>(134 + left));
    return {name, rawEntry('r', w, h, codes)};
}

class ArchiveDamage : public ::testing::Test {
protected:
    void SetUp() override { forgetReportedProblems(); }
    void TearDown() override { forgetReportedProblems(); }
    std::string part(int k) const { return folder.path + "/app" + std::to_string(k) + ".bin"; }
    DataFolder folder;
};

TEST_F(ArchiveDamage, APictureGetsPixelsOnlyWhenItsBytesCanDescribeThem) {
    struct Case {
        const char* name;
        Entry entry;
        bool kept;
    };
    // 10 bytes of raw codes (9 and the final 134) describe at most 240 pixels;
    // 64 bytes of JPEG data at most 16384.
    Bytes codes(9, 150);
    const Case cases[] = {
        {"raw at the bound", {"r", rawEntry('r', 240, 1, codes)}, true},
        {"raw past it", {"r", rawEntry('r', 241, 1, codes)}, false},
        {"opaque raw past it", {"r", rawEntry('o', 16, 16, codes)}, false},
        {"JPEG at the bound", claimingJpeg("j", 128, 128, 64), true},
        {"JPEG past it", claimingJpeg("j", 129, 128, 64), false},
        {"more than any picture", claimingJpeg("j", 4096, 1025, 1 << 14), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetReportedProblems();
        writeParts(folder, "app", archiveStream({firstEntry(), c.entry}));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Ref<Vilib> library = openLibrary();
        Ref<Vpicture> picture = library->getPicture(1);
        std::string said = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixels.data != nullptr, c.kept);
        std::string claim =
            "korvane: data file " + part(0) + ": picture '" + c.entry.name + "' (entry 1) claims";
        EXPECT_EQ(said.rfind(claim, 0) == 0, !c.kept) << said;
    }
}

TEST_F(ArchiveDamage, CachedPixelsStayWithinTheBudget) {
    // Six pictures of 4 MB each, every one sound and honest about its bytes: three
    // fit the budget beside entry 0.
    std::vector<Entry> entries = {firstEntry()};
    for (int k = 1; k <= 6; ++k) entries.push_back(transparentRaw("p" + std::to_string(k), 1024, 1024));
    writeParts(folder, "app", archiveStream(entries));
    testing::internal::CaptureStderr();
    Ref<Vilib> library = openLibrary();

    // Pictures nobody else holds are purged to make room: every one gets its pixels.
    for (int i = 1; i <= 6; ++i) {
        Ref<Vpicture> picture = library->getPicture(i);
        ASSERT_NE(picture->pixels.data, nullptr) << i;
        EXPECT_EQ(static_cast<uint32_t>(picture->pixels[0]), 31u << 24) << i;
        EXPECT_LE(library->cachedPixelBytes(), Vilib::kPictureBudget) << i;
    }
    EXPECT_NE(library->cache[6], nullptr);
    EXPECT_EQ(library->cache[1], nullptr); // the oldest went first

    // Pixels a texture shares stay (purging them would free nothing) and count:
    // with three pictures held so, a fourth does not fit.
    std::vector<IntArray> textures;
    for (int i = 3; i <= 5; ++i) textures.push_back(library->getPicture(i)->pixels);
    EXPECT_EQ(library->getPicture(1)->pixels.data, nullptr);
    EXPECT_LE(library->cachedPixelBytes(), Vilib::kPictureBudget);
    for (int i = 3; i <= 5; ++i) EXPECT_EQ(library->cache[i]->pixels.data, textures[i - 3].data) << i;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: data file " + part(0) +
                  ": picture 'p1' (entry 1) left blank: the pictures would need more than 16 MB at once\n");

    // The count follows the purge and freePicture.
    library->freeCache(1 << 30);
    EXPECT_EQ(library->cachedPixelBytes(), 4 * 64); // entry 0 stays
    library->freePicture(0);
    EXPECT_EQ(library->cachedPixelBytes(), 0);
}

TEST_F(ArchiveDamage, AnEntryCountBeyondItsTableTakesNoMemory) {
    Bytes stream;
    putNumber(stream, 2000000000); // entries
    putNumber(stream, 1000);       // load buffer
    stream.insert(stream.end(), {5, 1, 'a', 6, 0});
    writeParts(folder, "app", stream);
    testing::internal::CaptureStderr();
    Ref<Vilib> library = openLibrary();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LE(library->cache.length, static_cast<int32_t>(stream.size()));
    EXPECT_EQ(library->entryCount, 2);
    EXPECT_EQ(said, "korvane: data file " + part(0) + ": entry table cut short: 2 of 2000000000 entries\n");
}

TEST_F(ArchiveDamage, EachKindOfDamageIsReportedOnceNamingItsPart) {
    Bytes jpeg8 = encodeJpeg(testImage(8, 8, 3), 8, 8);
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string reason;   // of the one line
        int cut = 0;          // bytes cut off the stream's end
        uint32_t scratch = 0; // load buffer size (0: just enough)
    };
    Entry first = firstEntry();
    const Case cases[] = {
        {"raw codes that stop short",
         {first, {"r", rawEntry('r', 4, 1, {150, 150})}},
         "picture 'r' (entry 1) has codes that end before its last pixel"},
        {"raw codes that run on",
         {first, {"r", rawEntry('r', 1, 1, {150, 150, 150})}},
         "picture 'r' (entry 1) has codes past its last pixel"},
        {"alpha codes that stop short",
         {first, {"a", jpegEntry(8, 8, jpeg8, {0x00}, false)}},
         "picture 'a' (entry 1) has alpha codes that end before its last pixel"},
        {"alpha codes that run on",
         {first, {"a", jpegEntry(8, 8, jpeg8, {0x00, 0x00, 0x00}, false)}},
         "picture 'a' (entry 1) has alpha codes past its last pixel"},
        {"an unknown kind",
         {first, {"x", rawEntry('x', 1, 1, {150})}},
         "picture 'x' (entry 1) has an unknown kind (120)"},
        {"an entry cut short",
         {first, {"r", rawEntry('r', 3, 1, {150, 150, 150})}},
         "picture 'r' (entry 1) is cut short",
         2},
        {"a load buffer too small",
         {first, {"r", rawEntry('r', 2, 1, Bytes(200, 150))}},
         "picture 'r' (entry 1) does not fit the load buffer",
         0,
         623 + 100},
        {"JPEG data that stops short",
         {first, {"j", jpegEntry(8, 8, Bytes(jpeg8.begin(), jpeg8.end() - 8), {}, false)}},
         "picture 'j' (entry 1) has damaged JPEG data: Premature end of JPEG file"},
        {"not a JPEG",
         {{"bad", jpegEntry(8, 8, Bytes(700, 0x5A), {}, true)}},
         "picture 'bad' (entry 0) left blank: Not a JPEG file: starts with 0x5a 0x5a"},
        {"two damaged pictures",
         {first, {"r", rawEntry('r', 4, 1, {150})}, {"s", rawEntry('r', 4, 1, {150})}},
         "picture 'r' (entry 1) has codes that end before its last pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetReportedProblems();
        Bytes stream = archiveStream(c.entries, c.scratch);
        stream.resize(stream.size() - static_cast<size_t>(c.cut));
        writeParts(folder, "app", stream);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            Ref<Vilib> library = openLibrary();
            for (int i = 0; i < library->entryCount; ++i) library->getPicture(i);
            for (int i = 0; i < library->entryCount; ++i) library->freePicture(i);
            for (int i = 1; i < library->entryCount; ++i) library->getPicture(i); // decoded again: said once
        }
        std::string said = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(said, "korvane: data file " + part(0) + ": " + c.reason + "\n");
    }
}

// A JPEG whose own frame header lies elsewhere than the shared header's size
// bytes (a comment segment moves it on), so that it keeps its own size.
Bytes movedFrameJpeg(const Bytes& jpeg) {
    Bytes moved = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x0A, 'k', 'o', 'r', 'v', 'a', 'n', 'e', '!'};
    moved.insert(moved.end(), jpeg.begin() + 2, jpeg.end());
    return moved;
}

TEST_F(ArchiveDamage, AJpegOfAnotherSizeDecodesWhatBothShareWithinItsBytes) {
    // Wider than its picture: the picture shows the image's top-left corner.
    Bytes wide = movedFrameJpeg(encodeJpeg(testImage(64, 8, 5), 64, 8));
    writeParts(folder, "app", archiveStream({{"wide", jpegEntry(8, 8, wide, {}, true)}}));
    testing::internal::CaptureStdout();
    Ref<Vilib> library = openLibrary();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "jpegDecode width height mismatch\n");
    // The picture's size went into bytes 163-166, inside a quantisation table here.
    wide[163] = 0, wide[164] = 8, wide[165] = 0, wide[166] = 8;
    std::vector<uint32_t> image = decodeWithLibjpeg(wide);
    Ref<Vpicture> picture = library->getPicture(0);
    ASSERT_EQ(picture->pixels.length, 64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(static_cast<uint32_t>(picture->pixels[y * 8 + x]), 0xFF000000u | image[y * 64 + x])
                << x << "," << y;

    // A frame header claiming 65000 x 65000 pixels: nothing is decoded.
    Bytes huge = movedFrameJpeg(encodeJpeg(testImage(8, 8, 6), 8, 8));
    for (size_t k = 0; k + 9 < huge.size(); ++k)
        if (huge[k] == 0xFF && huge[k + 1] == 0xC0) {
            huge[k + 5] = huge[k + 7] = 65000 >> 8;
            huge[k + 6] = huge[k + 8] = 65000 & 0xFF;
            break;
        }
    forgetReportedProblems();
    writeParts(folder, "app", archiveStream({{"huge", jpegEntry(8, 8, huge, {}, true)}}));
    testing::internal::CaptureStderr();
    library = openLibrary();
    std::string said = testing::internal::GetCapturedStderr();
    picture = library->getPicture(0);
    ASSERT_EQ(picture->pixels.length, 64);
    EXPECT_EQ(picture->pixels[0], 0);
    EXPECT_NE(said.find("picture 'huge' (entry 0) left blank: its JPEG claims 65000 x 65000 pixels from "),
              std::string::npos)
        << said;
}

// The kept hostile archives: however many pixels they claim, the cached ones stay
// within the budget and none has more than its bytes can describe.
TEST_F(ArchiveDamage, KeptArchivesStayWithinTheirBounds) {
    for (const KeptInput& file : keptInputs("media", "archive-")) {
        SCOPED_TRACE(file.name);
        const Bytes& bytes = file.bytes;
        writeParts(folder, "app", bytes);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Ref<Vilib> library = openLibrary();
        EXPECT_LE(library->cache.length, static_cast<int32_t>(bytes.size() / 2));
        int64_t claimedBytes = 0;
        for (int32_t i = 0; i < library->entryCount; ++i) {
            Ref<Vpicture> picture = library->getPicture(i);
            EXPECT_LE(library->cachedPixelBytes(), Vilib::kPictureBudget) << i;
            int64_t entryBytes = library->offsets[i + 1] - library->offsets[i];
            EXPECT_LE(picture->pixels.length, kJpegPixelsPerByte * entryBytes) << i;
            claimedBytes += 4 * static_cast<int64_t>(picture->width > 0 ? picture->width : 0) *
                            (picture->height > 0 ? picture->height : 0);
        }
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        bool pastTheBudget = file.name == "archive-pictures-past-the-budget.bin";
        EXPECT_TRUE(!pastTheBudget || claimedBytes >= 4 * Vilib::kPictureBudget) << claimedBytes;
    }
}

TEST_F(ArchiveDamage, AMissingPartIsNamedWhenAPictureNeedsIt) {
    std::vector<Entry> entries = {firstEntry(),
                                  {"big", rawEntry('r', 20000, 1, Bytes(40000, 0x11))},
                                  {"lost", rawEntry('r', 2, 1, {150, 150})}};
    writeParts(folder, "app", archiveStream(entries));
    folder.remove("app1.bin");
    testing::internal::CaptureStderr();
    Ref<Vilib> library = openLibrary();
    library->getPicture(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvane: data file " + part(1) + ": no such file\n");
}

} // namespace
