/*
 * Decodes each picture of the archive twice, once through the library under test and once straight
 * from the file bytes, and compares the two pixel by pixel. The model package goes through its
 * loader into the global model list and material table, whose totals must match a walk over the
 * raw file. Both readings use the same folder, which the fixture sets before each test and resets
 * afterwards. A test whose data file is absent is skipped rather than failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestFiles.h"
#include "media/JpegDecode.h"
#include "media/ModelPackage.h"
#include "media/PictureCodes.h"
#include "media/Vilib.h"
#include "runtime/Runtime.h"

// The game's own data files, as the build's tools wrote them, read by the game's
// readers and checked against an independent reading of the same bytes.
namespace {

using namespace testfiles;

bool haveFile(const char* name) {
    return std::filesystem::exists(std::string(KORVANE_DATA_DIR) + "/" + name);
}

// The archive's logical stream: every part file in order.
Bytes archiveBytes() {
    Bytes all;
    for (int k = 0;; ++k) {
        std::ifstream in(std::string(KORVANE_DATA_DIR) + "/app" + std::to_string(k) + ".bin",
                         std::ios::binary);
        // The first missing number ends the archive, so a gap in the numbering would hide the
        // later parts. With no part at all the result is empty.
        if (!in) break;
        all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// Reads seven bits per byte, highest group first, until a byte below 128 ends the number, and
// leaves p behind it. The bytes 0x81 0x05 give 1 << 7 | 5 = 133. If the data runs out, the bits
// gathered so far are returned.
uint32_t number(const Bytes& b, size_t& p) {
    uint32_t v = 0;
    while (p < b.size()) {
        uint8_t c = b[p++];
        v = v << 7 | (c & 0x7F);
        if (c < 128) break;
    }
    return v;
}

class RealData : public ::testing::Test {
protected:
    void SetUp() override { setProgramFolder(KORVANE_DATA_DIR); }
    void TearDown() override {
        initRuntime();
        setProgramFolder("./");
    }
};

TEST_F(RealData, EveryPictureOfTheArchiveDecodesAsLibjpegAndTheCodesSay) {
    if (!haveFile("app0.bin")) GTEST_SKIP() << "no archive in " KORVANE_DATA_DIR;
    Bytes stream = archiveBytes();
    size_t p = 0;
    uint32_t count = number(stream, p);
    number(stream, p);
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < count; ++i) {
        sizes.push_back(number(stream, p));
        // Steps over the name, a length byte and that many characters. After the last round p
        // stands at the first entry's data.
        p += 1 + stream[p];
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Ref<Vilib> library(new Vilib(nullptr, String::fromCString("app")));
    ASSERT_EQ(library->entryCount, static_cast<int32_t>(count));
    int64_t pixelBytes = 0;
    Bytes header;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        Bytes entry(stream.begin() + static_cast<long>(p), stream.begin() + static_cast<long>(p + sizes[i]));
        p += sizes[i];
        size_t q = 0;
        uint32_t kind = number(entry, q), w = number(entry, q), h = number(entry, q);
        number(entry, q);
        number(entry, q);
        Ref<Vpicture> picture = library->getPicture(static_cast<int32_t>(i));
        // The game's pictures stay far inside what the library believes of an entry.
        int64_t perByte = kind == 'j' ? kJpegPixelsPerByte : kRawPixelsPerByte;
        // The factor 4 demands a margin: an entry may hold at most a quarter of the pixels per
        // byte that the constant allows.
        EXPECT_LE(4 * static_cast<int64_t>(w) * h, perByte * static_cast<int64_t>(entry.size() - q));
        pixelBytes += 4 * static_cast<int64_t>(w) * h;
        ASSERT_EQ(picture->width, static_cast<int16_t>(w));
        ASSERT_EQ(picture->height, static_cast<int16_t>(h));
        ASSERT_EQ(picture->pixels.length, static_cast<int32_t>(w * h));
        std::vector<uint32_t> got(reinterpret_cast<uint32_t*>(picture->pixels.data),
                                  reinterpret_cast<uint32_t*>(picture->pixels.data) + w * h);
        if (kind == 'j') {
            // The alpha codes fill the last alphaLength bytes of the entry, and the JPEG is what
            // lies between this number and them.
            uint32_t alphaLength = number(entry, q);
            Bytes jpeg(entry.begin() + static_cast<long>(q), entry.end() - alphaLength);
            // Only entry 0 stores the shared JPEG header, so it must be kept for rebuilding the
            // later ones.
            if (i == 0) header.assign(jpeg.begin(), jpeg.begin() + 623);
            Bytes whole = header;
            // The header carries entry 0's size, so this picture's height and width are patched
            // in, high byte first: a height of 300 becomes 1, 44.
            whole[163] = static_cast<uint8_t>(h >> 8);
            whole[164] = static_cast<uint8_t>(h);
            whole[165] = static_cast<uint8_t>(w >> 8);
            whole[166] = static_cast<uint8_t>(w);
            whole.insert(whole.end(), jpeg.begin() + (i == 0 ? 623 : 0), jpeg.end());
            std::vector<uint32_t> expected = decodeWithLibjpeg(whole);
            // The libjpeg helper leaves the top byte zero, so it is filled before the alpha codes
            // work on the words in place.
            for (uint32_t& c : expected) c |= 0xFF000000;
            applyAlphaCodes(expected.data(), static_cast<int32_t>(w * h),
                            entry.data() + entry.size() - alphaLength, static_cast<int32_t>(alphaLength));
            ASSERT_EQ(got, expected);
            EXPECT_EQ(picture->opaque, alphaLength == 0);
        } else {
            ASSERT_TRUE(kind == 'r' || kind == 'o') << kind;
            EXPECT_EQ(entry.back(), 134);
            // Run counts and modes agree with the pixels that follow.
            for (uint32_t k = 0; k + 1 < w * h; ++k) {
                // The top byte holds the mode in its upper three bits and the run count in the
                // lower five. 0xE1 is mode 7 with one more pixel to come, so the next pixel must
                // have mode 7 too.
                uint32_t run = got[k] >> 24 & 31, next = got[k + 1];
                if (run > 0) {
                    ASSERT_EQ(next >> 29, got[k] >> 29) << k;
                }
            }
            if (kind == 'o') {
                for (uint32_t word : got) ASSERT_EQ(word >> 29, 7u);
            }
        }
    }
    // Every picture at once holds an eighth of the budget, and none is damaged.
    EXPECT_LE(8 * pixelBytes, Vilib::kPictureBudget);
    EXPECT_EQ(library->cachedPixelBytes(), pixelBytes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(RealData, TheModelPackageLoadsWithDrawableFacesAndBoundTextures) {
    if (!haveFile("p3d.bin")) GTEST_SKIP() << "no model package in " KORVANE_DATA_DIR;
    Ref<Vilib> library;
    // Without an archive the library stays null: the model checks still run, and only the texture
    // check at the end is left out.
    if (haveFile("app0.bin")) library = new Vilib(nullptr, String::fromCString("app"));
    loadModels(String::fromCString("p3d"), library);
    ASSERT_NE(modelList, nullptr);
    ASSERT_GT(materialTable.length, 0);
    EXPECT_EQ(materialTable[materialTable.length - 1], nullptr);

    // The reader drops nothing from a file its own writer made: count the faces in the file.
    std::ifstream in(std::string(KORVANE_DATA_DIR) + "/p3d.bin", std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int models = 0, faces = 0;
    for (V3dModel* m = modelList.get(); m; m = m->next.get()) {
        SCOPED_TRACE(m->name->text);
        ++models;
        faces += m->corner1.length;
        EXPECT_GE(m->positionCount, 0);
        computeNormals(m);
        for (int f = 0; f < m->corner1.length; ++f) {
            for (int v : {m->corner1[f], m->corner2[f], m->corner3[f]}) {
                ASSERT_GE(v, 0);
                // A corner may be an alias, so it is the position it resolves to that must lie in
                // range.
                ASSERT_LT(m->positionOf(v), m->positionCount);
            }
            ASSERT_NE(materialTable[m->faceMaterial[f]], nullptr);
        }
    }
    EXPECT_GT(models, 0);
    // Byte 0 is the material count, used as the loop bound below.
    size_t p = 1;
    auto u16 = [&]() {
        int v = file[p] << 8 | file[p + 1];
        p += 2;
        return v;
    };
    for (int i = 0; i < file[0]; ++i) {
        // The right side is evaluated first, so the two bytes u16 itself consumes are counted as
        // well.
        p += static_cast<size_t>(u16());
        int t = u16();
        // A textured material ends in two single bytes, one without a texture name in a 32-bit
        // colour.
        p += static_cast<size_t>(t) + (t ? 2 : 4);
    }
    int fileModels = 0, fileFaces = 0;
    // A name length of zero ends the model list.
    while (int nameLength = u16()) {
        p += static_cast<size_t>(nameLength) + 16;
        int n = u16();
        // Each position takes five 16-bit values, three coordinates and two texture coordinates,
        // so 12 positions fill 120 bytes.
        p += static_cast<size_t>(n) * 10;
        p += static_cast<size_t>(u16()) * 2;
        int f = u16();
        // Three 16-bit corners and one material byte make 7 bytes a face.
        p += static_cast<size_t>(f) * 7;
        fileFaces += f;
        ++fileModels;
    }
    EXPECT_EQ(models, fileModels);
    EXPECT_EQ(faces, fileFaces);
    EXPECT_EQ(p, file.size());

    if (library) {
        releaseSpareTextures(nullptr, library.get());
        // The bound leaves out the null entry that closes the table, which must not be
        // dereferenced.
        for (int i = 0; i + 1 < materialTable.length; ++i) {
            V3dTexture* t = materialTable[i]->texture.get();
            if (t && library->indexOf(t->name) >= 0) {
                EXPECT_NE(t->texels.data, nullptr) << t->name->text;
            }
        }
    }
}

} // namespace
