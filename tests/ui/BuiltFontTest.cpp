// The fonts the build makes (f10.bin, f13.bin), read and drawn by the game's own
// code: the drawn glyphs against FreeType's rendering of the same characters, the
// tab stops of the panel, and the room the game's labels have on screen.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "ui/Vmenu.h"
#include "ui/Vtext.h"

namespace {

// How the build rasterises each font (tools/mkfont/CMakeLists.txt): light hinting,
// no emboldening, every mask starting at the line top with the baseline on the
// row kept as the reserved metric.
struct BuiltFont {
    const char* file;
    const char* trueType;
    int pixelSize;
    int height;
};
const BuiltFont kFonts[] = {
    {"f10.bin", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 8, 10},
    {"f13.bin", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11, 13},
};

const char* const kPanelLabels[] = {"Enemy:\t", "Rounds:\t", "Fuel:\t", "Armor:\t"};
const char* const kDriveHints[] = {"0 Menu",  "2 Go",   "4 Left", "5 Fire",
                                   "6 Right", "8 Back", "3 View", "9 Aim"};
const char* const kAimHints[] = {"0 Menu",  "2 Up",   "4 Left", "5 Fire",
                                 "6 Right", "8 Down", "3 View", "9 Drive"};
const char* const kMainMenu[] = {"New Game", "Resume", "Sound: Off", "Help", "About", "Exit"};
const char* const kSideMenu[] = {"Allied Ace", "German Ace", "Soviet Ace", "Level: Medium", "Back"};
// Every line of fixed text the game shows, besides the scrolling orders ticker.
const char* const kFixedLines[] = {
    "New Game",      "Resume",     "Sound: On",  "Sound: Off", "Help",          "About",
    "Exit",          "Allied Ace", "German Ace", "Soviet Ace", "Level: Medium", "Level: Easy  ",
    "Level: Hard  ", "Back",       "Berlin",     "Moscow",     "London",        "Korvane v 1.0",
    "0 Menu",        "2 Go",       "4 Left",     "5 Fire",     "6 Right",       "8 Back",
    "3 View",        "9 Aim",      "2 Up",       "8 Down",     "9 Drive"};

Ref<String> str(const std::string& s) {
    return String::fromBytes(s.data(), static_cast<int32_t>(s.size()));
}

class BuiltFonts : public ::testing::Test {
protected:
    void SetUp() override {
        initRuntime();
        ASSERT_TRUE(setProgramFolder(KORVANE_DATA_DIR));
        for (const BuiltFont& f : kFonts) {
            Ref<Vfont> font(new Vfont());
            ASSERT_EQ(font->load(f.file), 1) << f.file << " is made by the build";
            fonts.push_back(font);
        }
    }
    void TearDown() override {
        defaultFont = nullptr;
        pocketPcLayout = false;
    }
    std::vector<Ref<Vfont>> fonts;
};

// The coverages (0..15) that can leave blue level p when white is drawn over black.
std::vector<int> coveragesGiving(int p) {
    std::vector<int> out;
    for (int v = 0; v < 16; ++v) {
        int drawn = v == 15 ? 255 : v == 7 ? 127 : (255 * v) >> 4;
        if (drawn == p) out.push_back(v);
    }
    return out;
}

// The first column with ink when c is drawn alone at the left edge of a frame.
int firstInkedColumn(Vfont* font, char c) {
    const int32_t w = font->charWidth(c), h = font->lineHeight();
    IntArray frame = IntArray::create(w * h);
    font->drawChar(c, frame, w, h, 0, 0, w, h, 0, 0, -1, 0x8000);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (frame[y * w + x]) return x;
    return w;
}

// One line of text drawn by a Vtext (white on black, full opacity), then every
// character's box compared with FreeType's bitmap of that character: the pen
// advances by the font's widths and tab stops, the bitmap sits on the baseline with
// its first inked column where the glyph drawn alone has its first, and every pixel
// agrees within the 4-bit quantisation (coverage round(level x 15 / 255)).
void expectDrawnLikeFreeType(Vfont* font, const BuiltFont& built, FT_Face face, const std::string& line,
                             int32_t number = -1) {
    SCOPED_TRACE(std::string(built.file) + ": \"" + line + "\"");
    Ref<Vtext> t(new Vtext(font, str(line).get()));
    std::string digits;
    if (number >= 0) {
        digits = std::to_string(number);
        t->setDigitCapacity(static_cast<int32_t>(digits.size()));
        t->setNumber(number);
    }
    const int32_t w = t->getWidth() + 2, h = font->lineHeight() + 2;
    IntArray frame = IntArray::create(w * h);
    t->place(0, 0, 0x8000);
    t->draw(frame, w, h, 0, 0, w, h);

    int32_t pen = 0;
    for (char ch : line + digits) {
        if (ch == '\t') {
            pen += font->tabWidth - pen % font->tabWidth;
            continue;
        }
        const int32_t advance = font->charWidth(ch);
        if (ch == ' ') {
            pen += advance;
            continue;
        }
        SCOPED_TRACE(std::string("character ") + ch);
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(ch)),
                               FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT),
                  0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int top = font->reservedMetric - face->glyph->bitmap_top;
        auto level = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < int(bitmap.width) && y < int(bitmap.rows)
                       ? bitmap.buffer[y * bitmap.pitch + x]
                       : 0;
        };
        auto drawn = [&](int x, int y) { return frame[y * w + pen + x] & 0xFF; };
        int bitmapLeft = int(bitmap.width);
        for (int y = 0; y < int(bitmap.rows); ++y)
            for (int x = 0; x < int(bitmap.width); ++x)
                if (level(x, y) * 15 + 127 >= 255) bitmapLeft = std::min(bitmapLeft, x);
        const int drawnLeft = firstInkedColumn(font, ch);
        ASSERT_LT(drawnLeft, advance) << "nothing drawn";
        const int shift = drawnLeft - bitmapLeft;
        for (int y = 0; y < font->height; ++y) {
            for (int x = 0; x < advance; ++x) {
                const int want = level(x - shift, y - top);
                bool close = false;
                for (int v : coveragesGiving(drawn(x, y)))
                    close = close || std::abs(v * 255 - want * 15) <= 128;
                EXPECT_TRUE(close) << "pixel " << x << ", " << y << ": drawn " << drawn(x, y) << ", FreeType "
                                   << want;
            }
        }
        pen += advance;
    }
}

TEST_F(BuiltFonts, GlyphsAreFreeTypeRenderingsOnTheLineTop) {
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::string everyCharacter;
    for (int c = 33; c <= 126; ++c) everyCharacter += static_cast<char>(c);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const BuiltFont& built = kFonts[i];
        Vfont* font = fonts[i].get();
        EXPECT_EQ(font->lineHeight(), built.height);
        EXPECT_EQ(font->firstChar, 33);
        EXPECT_EQ(font->lastChar, 126);
        for (int c = 33; c <= 126; ++c) { // every character the game's texts can use has a mask
            EXPECT_GT(font->charWidth(c), 0) << char(c);
            EXPECT_LT(font->glyphStart[c - 33], font->glyphStart[c - 32]) << char(c);
        }
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, built.trueType, 0, &face), 0) << built.trueType;
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(built.pixelSize)), 0);
        expectDrawnLikeFreeType(font, built, face, everyCharacter.substr(0, 47));
        expectDrawnLikeFreeType(font, built, face, everyCharacter.substr(47));
        expectDrawnLikeFreeType(font, built, face, "Level: Medium");
        expectDrawnLikeFreeType(font, built, face, "ORDERS FROM ALLIED HQ... ADVANCE EAST");
        for (const char* label : kPanelLabels) expectDrawnLikeFreeType(font, built, face, label, 88);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// The panel's four labels end between the same two tab stops, so their numbers
// line up; digits are all as wide, so the numbers do not shift as they change.
TEST_F(BuiltFonts, PanelNumbersLineUp) {
    for (size_t i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(kFonts[i].file);
        Vfont* font = fonts[i].get();
        const int32_t stop = font->tabWidth;
        ASSERT_GT(stop, 0);
        for (int c = '1'; c <= '9'; ++c) EXPECT_EQ(font->charWidth(c), font->charWidth('0')) << char(c);
        for (const char* label : kPanelLabels) {
            Ref<Vtext> t(new Vtext(font, str(label).get()));
            t->setDigitCapacity(2);
            t->setNumber(10);
            EXPECT_EQ(t->getWidth(), 2 * stop + 2 * font->charWidth('0')) << label;
        }
    }
}

// Key-hint bars (Pocket PC labels, large-screen font) are narrow enough for the
// small button picture, the other menus take the wide one; on a 176-pixel screen
// (small font) every fixed line fits a panel.
TEST_F(BuiltFonts, LabelsFitTheirPlaces) {
    auto menuWidth = [](Vfont* font, bool pocketPc, const auto& labels) {
        defaultFont = font;
        pocketPcLayout = pocketPc;
        Ref<Vmenu> menu(new Vmenu());
        for (const char* label : labels) menu->addItem(str(label).get());
        int32_t width = menu->getWidth();
        menu->destroyTree();
        return width;
    };
    Vfont* large = fonts[1].get();
    EXPECT_LE(menuWidth(large, true, kDriveHints), 50);
    EXPECT_LE(menuWidth(large, true, kAimHints), 50);
    EXPECT_GT(menuWidth(large, true, kMainMenu), 50);
    EXPECT_GT(menuWidth(large, true, kSideMenu), 50);

    Vfont* small = fonts[0].get();
    for (const char* line : kFixedLines) EXPECT_LE(small->textWidth(str(line).get()), 172) << line;
    for (const char* label : kPanelLabels) {
        Ref<Vtext> t(new Vtext(small, str(label).get()));
        t->setDigitCapacity(2);
        t->setNumber(88);
        EXPECT_LE(t->getWidth() + 2 * layoutMargin, 172) << label;
    }
}

} // namespace
