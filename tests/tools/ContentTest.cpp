// The game's content as the build makes it: the pictures of the archive read
// back and looked at (tiling, brightness, transparency, the map's cities), the
// wave files checked against their header and by sox, and the help text against
// the fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "tests/tools/ArchiveDecoding.h"
#include "tools/content/ContentPainters.h"
#include "tools/content/EuropeMap.h"
#include "tools/content/FontRasterizer.h"
#include "tools/content/GroundPainter.h"
#include "tools/content/SoundSynth.h"
#include "tools/formats/WaveFile.h"

namespace ref = archive_reference;

namespace {

const size_t kGroundTextures[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15};

class BuiltArchive : public ::testing::Test {
protected:
    void SetUp() override {
        stream = ref::readArchiveStream(KORVANE_DATA_DIR);
        ASSERT_FALSE(stream.empty()) << "the build writes " KORVANE_DATA_DIR "/app0.bin";
        ASSERT_TRUE(ref::readArchive(stream, archive));
        ASSERT_GE(archive.entries.size(), 44u);
    }
    ref::DecodedPicture picture(size_t index) {
        ref::DecodedPicture p;
        EXPECT_TRUE(ref::decodePicture(stream, archive, index, p)) << index;
        return p;
    }
    std::vector<uint8_t> stream;
    ref::Archive archive;
};

int channel(uint32_t c, int k) {
    return int((c >> (16 - 8 * k)) & 255);
}
int luminance(uint32_t c) {
    return (299 * channel(c, 0) + 587 * channel(c, 1) + 114 * channel(c, 2)) / 1000;
}
int difference(uint32_t a, uint32_t b) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += std::abs(channel(a, k) - channel(b, k));
    return d;
}

// The ground is drawn one texel per quarter unit and repeats every 64 texels: the
// step across the wrap must look like any step inside the texture, and the
// slope shading (x 0.5 .. x 1.25) needs room both ways.
TEST_F(BuiltArchive, GroundTexturesTileAndStayMidBright) {
    for (size_t index : kGroundTextures) {
        SCOPED_TRACE("picture " + std::to_string(index));
        ref::DecodedPicture p = picture(index);
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, 64);
        auto at = [&](int x, int y) { return p.colours[size_t(y * 64 + x)]; };
        // Mean colour step between neighbouring columns (and rows), the wrap last.
        std::vector<double> columnSteps(64, 0), rowSteps(64, 0);
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b) {
                columnSteps[size_t(b)] += difference(at(b, a), at((b + 1) % 64, a)) / 64.0;
                rowSteps[size_t(b)] += difference(at(a, b), at(a, (b + 1) % 64)) / 64.0;
            }
        // A seam joins unrelated texels: its step is larger than any step inside.
        // (Stripes a few texels wide make some inside steps large too.)
        for (const auto& [steps, edges] :
             {std::pair{columnSteps, "left and right"}, std::pair{rowSteps, "top and bottom"}})
            EXPECT_LE(steps[63], 1.25 * *std::max_element(steps.begin(), steps.end() - 1) + 4)
                << edges << " edges";
        long sum = 0;
        int extreme = 0;
        for (uint32_t c : p.colours) {
            sum += luminance(c);
            bool white = channel(c, 0) > 240 && channel(c, 1) > 240 && channel(c, 2) > 240;
            bool black = channel(c, 0) < 12 && channel(c, 1) < 12 && channel(c, 2) < 12;
            extreme += white || black;
        }
        double mean = double(sum) / double(p.colours.size());
        EXPECT_GE(mean, 40);
        EXPECT_LE(mean, 200);
        EXPECT_LE(extreme, 40) << "near-white or near-black texels";
    }
}

// The ground painters are periodic: across the wrap of the painted tile the step
// is no larger than the steps inside, for every style and a few seeds.
TEST(GroundPainter, EveryStyleTilesSeamlessly) {
    for (const std::string& style : groundStyles())
        for (uint32_t seed : {1u, 16u, 40u}) {
            SCOPED_TRACE(style + " seed " + std::to_string(seed));
            RgbaImage image;
            std::string error;
            ASSERT_TRUE(paintGround(style, seed, 64, image, error)) << error;
            ASSERT_TRUE(image.fullyOpaque());
            auto step = [&](int x0, int y0, int x1, int y1) {
                int d = 0;
                for (int k = 0; k < 3; ++k) d += std::abs(image.at(x0, y0)[k] - image.at(x1, y1)[k]);
                return d;
            };
            for (bool columns : {true, false}) {
                auto mean = [&](int b) {
                    double sum = 0;
                    for (int a = 0; a < 64; ++a)
                        sum += columns ? step(b, a, (b + 1) % 64, a) : step(a, b, a, (b + 1) % 64);
                    return sum / 64;
                };
                double inside = 0;
                for (int b = 0; b < 63; ++b) inside = std::max(inside, mean(b));
                EXPECT_LE(mean(63), 1.1 * inside + 2) << (columns ? "columns" : "rows");
            }
        }
}

TEST_F(BuiltArchive, EveryNumberedPictureShowsSomething) {
    std::vector<size_t> shown;
    for (size_t i = 0; i <= 38; ++i) shown.push_back(i);
    shown.push_back(43);
    for (size_t index : shown) {
        ref::DecodedPicture p = picture(index);
        std::set<uint32_t> colours;
        for (size_t i = 0; i < p.colours.size(); ++i)
            if (p.modes[i]) colours.insert(p.colours[i]);
        EXPECT_GE(colours.size(), 8u) << "picture " << index << " is (nearly) one colour";
    }
}

// Sprites and icons need transparency around them; the burst's last frame is
// almost gone and the victory overlay leaves most of the screen to picture 37.
TEST_F(BuiltArchive, TransparencyWhereThePicturesAreLaidOverOthers) {
    auto share = [&](const ref::DecodedPicture& p, auto&& test) {
        size_t n = 0;
        for (int m : p.modes) n += test(m);
        return double(n) / double(p.modes.size());
    };
    for (size_t index = 16; index <= 35; ++index) {
        ref::DecodedPicture p = picture(index);
        EXPECT_GT(share(p, [](int m) { return m == 0; }), 0.1) << index;
        EXPECT_GT(share(p, [](int m) { return m != 0; }), 0.02) << index;
    }
    ref::DecodedPicture last = picture(28), first = picture(16);
    EXPECT_EQ(share(last, [](int m) { return m >= 4; }), 0.0) << "frame 28 is almost transparent";
    EXPECT_GT(share(first, [](int m) { return m == 7; }), 0.0) << "frame 16 has a solid core";
    for (size_t index = 16; index <= 28; ++index) {
        EXPECT_EQ(archive.entries[index].width, archive.entries[16].width);
        EXPECT_EQ(archive.entries[index].height, archive.entries[16].height);
    }
    EXPECT_GT(share(picture(38), [](int m) { return m == 0; }), 0.5);
    EXPECT_EQ(archive.entries[38].width, archive.entries[37].width);
    EXPECT_EQ(archive.entries[38].height, archive.entries[37].height);
}

// Menus wider than 50 pixels take button 7, the key-hint bars button 8; a
// button's height is at most two lines of the large font.
TEST_F(BuiltArchive, ButtonsFitTheirLabelsAndIcons) {
    const ref::Entry &menu = archive.entries[7], &hint = archive.entries[8];
    EXPECT_GT(menu.width, 50u);
    EXPECT_LE(hint.width, 50u);
    EXPECT_GE(hint.width, 35u + 4) << "widest key-hint label in f13 plus its margin";
    for (const ref::Entry* e : {&menu, &hint}) {
        EXPECT_LE(e->height, 26u);
        EXPECT_EQ(e->anchorX, 0u);
        EXPECT_EQ(e->anchorY, 0u);
    }
    for (size_t icon = 32; icon <= 35; ++icon) {
        EXPECT_LE(archive.entries[icon].width, hint.width) << icon;
        EXPECT_LE(archive.entries[icon].height, hint.height) << icon;
    }
}

// The game puts London, Berlin and Moscow in fixed cells and writes their names:
// the places must lie in those cells and on land.
TEST_F(BuiltArchive, BriefingMapHasTheCitiesOnLandInTheirCells) {
    ref::DecodedPicture map = picture(36);
    ASSERT_EQ(map.width, 320);
    ASSERT_EQ(map.height, 240);
    struct City {
        const char* name;
        float lon, lat;
        int column, row;
    } cities[] = {{"London", -0.13f, 51.51f, 0, 4},
                  {"Berlin", 13.40f, 52.52f, 6, 4},
                  {"Moscow", 37.62f, 55.75f, 15, 1}};
    for (const City& c : cities) {
        SCOPED_TRACE(c.name);
        Point at = europeMapPoint(c.lon, c.lat, 320, 240);
        EXPECT_EQ(int(at.first) / 20, c.column);
        EXPECT_EQ(int(at.second) / 20, c.row);
        uint32_t colour = map.colours[size_t(int(at.second) * 320 + int(at.first))];
        EXPECT_LT(channel(colour, 2), std::max(channel(colour, 0), channel(colour, 1)))
            << "sea-blue at the city";
    }
    // The open sea north-west of Jutland is blue.
    Point sea = europeMapPoint(5.5f, 56.5f, 320, 240);
    uint32_t colour = map.colours[size_t(int(sea.second) * 320 + int(sea.first))];
    EXPECT_GT(channel(colour, 2), channel(colour, 0));
}

TEST(ContentPainters, RejectWhatTheyCannotPaint) {
    struct Case {
        const char* painter;
        PainterParams params;
    } cases[] = {
        {"fireball", {{"frame", "13"}}},
        {"emblem", {{"shape", "moon"}}},
        {"pointer", {{"direction", "back"}}},
        {"terrain", {{"style", "lava"}}},
        {"plate", {{"size", "0x24"}}},
        {"artwork", {{"scene", "credits"}}},
        {"artwork", {{"scene", "title"}, {"font", "/nonexistent.ttf"}}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        std::string error;
        EXPECT_FALSE(paintContent(c.painter, c.params, image, error)) << c.painter;
        EXPECT_FALSE(error.empty()) << c.painter;
    }
}

const char* const kWaves[] = {"music3",  "motor", "turret2", "shoot",   "hit",
                              "collide", "miss",  "stinger", "stinger5"};

uint32_t little(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | d[at + size_t(i)];
    return v;
}

// The mixer reads bits per sample at byte 34 and the data length at byte 40 and
// plays the samples from byte 44 at 8000 Hz.
TEST(WaveFiles, CanonicalHeaderMonoAt8000AndAudible) {
    for (const char* name : kWaves) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> d = ref::readFile(std::string(KORVANE_DATA_DIR) + "/" + name + ".wav");
        ASSERT_GE(d.size(), kWaveHeaderSize) << "the build writes " << name << ".wav";
        EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
        EXPECT_EQ(little(d, 4, 4), d.size() - 8);
        EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(little(d, 16, 4), 16u);
        EXPECT_EQ(little(d, 20, 2), 1u) << "PCM";
        EXPECT_EQ(little(d, 22, 2), 1u) << "mono";
        EXPECT_EQ(little(d, 24, 4), 8000u);
        EXPECT_EQ(little(d, 28, 4), 16000u);
        EXPECT_EQ(little(d, 32, 2), 2u);
        EXPECT_EQ(little(d, 34, 2), 16u);
        EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
        ASSERT_EQ(little(d, 40, 4), d.size() - 44);
        size_t count = (d.size() - 44) / 2;
        EXPECT_GE(count, 8000u / 10) << "at least a tenth of a second";
        EXPECT_LE(count, 8000u * 8);
        int peak = 0;
        double energy = 0;
        for (size_t i = 0; i < count; ++i) {
            int s = int16_t(little(d, 44 + 2 * i, 2));
            peak = std::max(peak, std::abs(s));
            energy += double(s) * s;
        }
        double rms = std::sqrt(energy / double(count));
        EXPECT_GT(peak, 8000) << "loud enough to hear";
        EXPECT_LT(peak, 24000) << "headroom for the mixer";
        EXPECT_GT(rms, 400) << "not silent";
    }
}

// Debian's sox reads each file (an independent reader) and agrees on its format
// and length.
TEST(WaveFiles, SoxReadsTheSameFormatAndLength) {
    if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    auto ask = [](const std::string& option, const std::string& path) {
        std::string command = "sox --i " + option + " '" + path + "' 2>/dev/null", out;
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) return out;
        std::array<char, 128> buffer;
        while (fgets(buffer.data(), int(buffer.size()), pipe.get())) out += buffer.data();
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    };
    for (const char* name : kWaves) {
        SCOPED_TRACE(name);
        std::string path = std::string(KORVANE_DATA_DIR) + "/" + name + ".wav";
        std::vector<uint8_t> d = ref::readFile(path);
        ASSERT_GE(d.size(), kWaveHeaderSize);
        EXPECT_EQ(ask("-r", path), "8000");
        EXPECT_EQ(ask("-c", path), "1");
        EXPECT_EQ(ask("-b", path), "16");
        EXPECT_EQ(ask("-s", path), std::to_string((d.size() - 44) / 2));
    }
}

TEST(SoundSynth, PitchNamesAndPeakLevel) {
    struct Case {
        const char* name;
        float hz;
    } cases[] = {{"A4", 440},      {"A3", 220},     {"C4", 261.63f}, {"C#4", 277.18f},
                 {"Bb2", 116.54f}, {"G5", 783.99f}, {"-", 0},        {"H4", -1},
                 {"C", -1},        {"C44", -1},     {"c4", -1},      {"Cb", -1}};
    for (const Case& c : cases) EXPECT_NEAR(pitchFrequency(c.name), c.hz, 0.01f) << c.name;
    std::vector<float> samples = {0, 0.5f, -2, 1, 0};
    std::vector<int16_t> pcm = toPcm(samples, -6);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 16422, 2); // 32767 at -6 dB
    std::vector<float> out;
    std::string error;
    EXPECT_FALSE(synthesiseSound("march", {{"melody", "C4:1,Q4:1"}}, out, error));
    EXPECT_NE(error.find("Q4"), std::string::npos) << error;
    EXPECT_FALSE(synthesiseSound("march", {{"melody", "C4:1"}, {"snare", "X.z"}}, out, error));
    EXPECT_FALSE(synthesiseSound("gun", {{"seconds", "-1"}}, out, error));
    EXPECT_FALSE(synthesiseSound("organ", {}, out, error));
}

// help.txt is shown word-wrapped at up to 232 pixels: plain ASCII lines (the
// fonts hold every code 33..126), no tabs, and no word wider than the page in
// either font.
TEST(HelpText, PlainAsciiAndEveryWordFitsThePage) {
    std::vector<uint8_t> text = ref::readFile(std::string(KORVANE_DATA_DIR) + "/help.txt");
    ASSERT_FALSE(text.empty()) << "the build copies help.txt";
    for (size_t i = 0; i < text.size(); ++i)
        ASSERT_TRUE(text[i] == '\n' || (text[i] >= 32 && text[i] <= 126))
            << "byte " << i << " is " << int(text[i]);
    struct Face {
        const char* path;
        int size, height;
    } faces[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 8, 10},
                 {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11, 13}};
    for (const Face& f : faces) {
        FontRasterOptions options;
        options.fontPath = f.path;
        options.pixelSize = f.size;
        options.lineHeight = f.height;
        options.spaceWidth = 4;
        BitmapFont font;
        FontRasterReport report;
        std::string error;
        ASSERT_TRUE(rasterizeFont(options, font, report, error)) << error;
        std::string word;
        for (uint8_t c : text) {
            if (c == ' ' || c == '\n') {
                EXPECT_LE(font.textWidth(word), 232) << word;
                word.clear();
            } else {
                word += char(c);
            }
        }
    }
}

} // namespace
