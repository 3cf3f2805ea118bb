// The archive manifest's reader, the picture numbers' header made from it, and the
// header the build made, held against the manifest it came from.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "PictureNumbers.h"
#include "tools/formats/ArchiveManifest.h"

namespace {

// The game steps a burst from its first frame to its last one by one, and takes a
// ground class c of either set at the set's first picture + c.
static_assert(kPictureBlast13 - kPictureBlast01 == 12);
static_assert(kPictureWheatA - kPictureWaterA == 6 && kPictureSteppeB - kPictureWaterB == 6);

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The "constexpr" lines of a header, in order.
std::vector<std::string> constantLines(const std::string& header) {
    std::vector<std::string> lines;
    std::istringstream in(header);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("constexpr ", 0) == 0) lines.push_back(line);
    return lines;
}

// A name as letters and digits only, in lower case, to compare a constant with
// the entry name it came from.
std::string folded(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != '_') out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A manifest and the message refusing it.
struct Refusal {
    const char* text;
    const char* error;
};

TEST(ArchiveManifest, ReadsEntriesAndNamesTheirNumbers) {
    const char* text = "# INDEX NAME KIND ANCHORX ANCHORY SOURCE\n"
                       "0 water_a j 0 0 terrain style=water seed=1\n"
                       "\n"
                       "1 -  r 16 16\tfireball frame=0   # no name\n"
                       "2 war_over o 3 32767 textures/x.png\r\n"
                       "3 t34 j 0 0 europe\n";
    std::vector<ManifestEntry> entries;
    std::string error, header;
    ASSERT_TRUE(parseArchiveManifest(text, "m", entries, error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].params, (std::map<std::string, std::string>{{"style", "water"}, {"seed", "1"}}));
    EXPECT_EQ(entries[1].line, 4);
    EXPECT_EQ(entries[1].name, "");
    EXPECT_EQ(entries[1].kind, 'r');
    EXPECT_EQ(entries[1].anchorX, 16);
    EXPECT_EQ(entries[2].source, "textures/x.png");
    EXPECT_EQ(entries[2].anchorY, 32767);
    EXPECT_TRUE(isPngSource(entries[2].source));
    EXPECT_FALSE(isPngSource(entries[3].source));

    ASSERT_TRUE(pictureNumbersHeader(entries, "m", header, error)) << error;
    EXPECT_EQ(constantLines(header), (std::vector<std::string>{"constexpr int32_t kPictureWaterA = 0;",
                                                               "constexpr int32_t kPictureWarOver = 2;",
                                                               "constexpr int32_t kPictureT34 = 3;",
                                                               "constexpr int32_t kPictureCount = 4;"}));
    EXPECT_NE(header.find("#pragma once"), std::string::npos);
}

TEST(ArchiveManifest, RefusesWhatItCannotReadNamingTheLine) {
    const Refusal cases[] = {
        {"0 a j 0 0\n", "m:1: expected INDEX NAME KIND ANCHORX ANCHORY SOURCE"},
        {"1 a j 0 0 europe\n", "m:1: index 1 out of order, expected 0"},
        {"0 a j 0 0 europe\n\n2 b j 0 0 europe\n", "m:3: index 2 out of order, expected 1"},
        {"0 a jr 0 0 europe\n", "m:1: kind must be j, r or o"},
        {"0 a j 0 32768 europe\n", "m:1: anchors must be whole numbers 0..32767"},
        {"0 a j -1 0 europe\n", "m:1: anchors must be whole numbers 0..32767"},
        {"0 a j 0 0 europe size\n", "m:1: expected key=value, got size"},
        {"0 a j 0 0 europe =320x240\n", "m:1: expected key=value, got =320x240"},
        {"0 a o 0 0 a.png size=8x8\n", "m:1: a PNG source takes no parameters"},
    };
    for (const Refusal& c : cases) {
        std::vector<ManifestEntry> entries;
        std::string error;
        EXPECT_FALSE(parseArchiveManifest(c.text, "m", entries, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PictureNumbers, RefusesNamesThatMakeNoConstantOrTheSameOne) {
    const Refusal cases[] = {
        {"0 a-b j 0 0 europe\n", "m:1: name a-b makes no C++ name (letters, digits and _ only)"},
        {"0 __ j 0 0 europe\n", "m:1: name __ makes no C++ name (letters, digits and _ only)"},
        {"0 caf\xc3\xa9 j 0 0 europe\n",
         "m:1: name caf\xc3\xa9 makes no C++ name (letters, digits and _ only)"},
        {"0 war_over j 0 0 europe\n1 warOver j 0 0 europe\n",
         "m:2: name warOver makes kPictureWarOver again (line 1)"},
        {"0 count j 0 0 europe\n", "m:1: name count would make kPictureCount, which counts the entries"},
    };
    for (const Refusal& c : cases) {
        std::vector<ManifestEntry> entries;
        std::string error, header;
        ASSERT_TRUE(parseArchiveManifest(c.text, "m", entries, error)) << error;
        EXPECT_FALSE(pictureNumbersHeader(entries, "m", header, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Read here on its own terms (index and name are a statement's first two words), so
// that a fault of the manifest reader does not hide in both.
TEST(PictureNumbers, TheBuiltHeaderNamesEveryEntryOfTheManifest) {
    std::istringstream manifest(readText(KORVANE_SOURCE_DIR "/assets/archive/app.manifest"));
    std::map<int, std::string> named; // picture number -> folded entry name
    int entries = 0;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string index, name;
        if (!(words >> index >> name)) continue;
        EXPECT_EQ(index, std::to_string(entries));
        if (name != "-") named[entries] = folded(name);
        ++entries;
    }
    ASSERT_GT(entries, 43);

    std::map<int, std::string> constants; // picture number -> folded constant without kPicture
    int count = -1;
    for (const std::string& line : constantLines(readText(KORVANE_PICTURE_NUMBERS))) {
        char constant[300];
        int number;
        ASSERT_EQ(
            std::sscanf(line.c_str(), "constexpr int32_t kPicture%299[A-Za-z0-9] = %d;", constant, &number),
            2)
            << line;
        if (std::string(constant) == "Count")
            count = number;
        else
            EXPECT_TRUE(constants.emplace(number, folded(constant)).second) << line;
    }
    EXPECT_EQ(count, entries);
    EXPECT_EQ(constants, named);
    EXPECT_EQ(kPictureCount, entries);
}

} // namespace
