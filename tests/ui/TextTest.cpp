#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "runtime/Diagnostics.h"
#include "runtime/StringBuffer.h"
#include "scene/Vsprite.h"
#include "ui/Vtext.h"

namespace {

Ref<String> str(const char* s) {
    return String::fromCString(s);
}

std::string textOf(Vtext* t) {
    Ref<String> s = t->getText();
    return s && s->text ? s->text : "";
}

// Text nodes over the block font (space 3, height 4, digits 4 wide, upper case 3,
// lower case 2, ':' 1), which is also the default font while a test runs.
class Text : public uitest::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        write("block.bin", uitest::blockFont());
        font = new Vfont();
        ASSERT_EQ(font->load("block.bin"), 1);
        defaultFont = font;
    }
    void TearDown() override {
        defaultFont = nullptr;
        DataFolderTest::TearDown();
    }
    Ref<Vtext> number(int32_t capacity, int32_t value) {
        Ref<Vtext> t(new Vtext(str("N").get()));
        t->setDigitCapacity(capacity);
        t->setNumber(value);
        return t;
    }
    static std::string digitsOf(Vtext* t) {
        std::string s;
        for (int32_t i = t->digitCount - 1; i >= 0; --i) s += static_cast<char>(t->digits[i]);
        return s;
    }
    Ref<Vfont> font;
};

TEST_F(Text, ConstructorsTakeTheDefaults) {
    defaultTextColour = 0xFF00FF00;
    Ref<Vtext> plain(new Vtext());
    Ref<Vtext> withText(new Vtext(str("Ab").get()));
    Ref<Vfont> other(new Vfont());
    Ref<Vtext> withFont(new Vtext(other.get(), str("Ab").get()));
    defaultTextColour = 0xFFFFFFFF;
    EXPECT_EQ(plain->font, font);
    EXPECT_EQ(plain->textColour, 0xFF00FF00u);
    EXPECT_FALSE(plain->getText());
    EXPECT_EQ(plain->m_opacity, 0x8000);
    EXPECT_EQ(withText->getWidth(), 5);
    EXPECT_EQ(withText->getHeight(), 4);
    EXPECT_EQ(withFont->font, other);
    EXPECT_EQ(withFont->textColour, 0xFF00FF00u);
    EXPECT_EQ(withFont->getWidth(), 0); // an empty font measures nothing
}

TEST_F(Text, MeasuresLinesTabsAndDigits) {
    struct Case {
        const char* text;
        int32_t capacity, number, width, height;
    } cases[] = {
        {"Ab\nAbc", 0, 0, 7, 8},       // the wider line, two line heights
        {"Ab\nAbc", 2, 12, 15, 8},     // digits widen the last line: 7 + 2 x 4
        {"Abcdefgh\nA", 2, 12, 17, 8}, // ... which may stay the narrower one
        {"Rounds:\t", 2, 7, 25, 4},    // 14 pixels of label, tab to 21, one digit
        {"A\tB\tC", 0, 0, 45, 4},      // tabs from stop to stop: 3 -> 21 + 3 -> 42 + 3
        {"\t", 0, 0, 21, 4},           // a tab at a stop advances a whole stop
        {"A\n\n", 0, 0, 3, 12},        // empty lines count
        {"A \xC8~", 0, 0, 6, 4},       // a space is 3; codes outside the font are 0
    };
    for (const Case& c : cases) {
        Ref<Vtext> t(new Vtext(str(c.text).get()));
        if (c.capacity) {
            t->setDigitCapacity(c.capacity);
            t->setNumber(c.number);
        }
        EXPECT_EQ(t->getWidth(), c.width) << c.text;
        EXPECT_EQ(t->getHeight(), c.height) << c.text;
    }
}

TEST_F(Text, DigitsStayInsideTheirStorage) {
    // capacity, start value, operation, digits afterwards (most significant first)
    enum Op { None, Increment, Decrement };
    struct Case {
        int32_t capacity, start;
        Op op;
        const char* digits;
        int32_t number;
    } cases[] = {
        {1, 9, Increment, "0", 0},   // no room for the carry
        {2, 9, Increment, "10", 10}, // the carry appends a digit
        {3, 199, Increment, "200", 200},
        {2, 99, Increment, "00", 0},
        {2, 0, None, "0", 0},         // zero is one digit
        {3, 12345, None, "345", 345}, // at most the capacity, least significant kept
        {2, -5, None, "0", 0},        // negative numbers show as 0
        {2, 0, Decrement, "0", 0},    // and counting down stops there
        {2, 10, Decrement, "9", 9},
        {0, 7, None, "", 0}, // no storage: no digits at all
        {0, 7, Increment, "", 0},
    };
    for (const Case& c : cases) {
        Ref<Vtext> t = number(c.capacity, c.start);
        if (c.op == Increment) t->incrementNumber();
        if (c.op == Decrement) t->decrementNumber();
        EXPECT_EQ(digitsOf(t.get()), c.digits) << c.capacity << " " << c.start << " " << c.op;
        EXPECT_EQ(t->getNumber(), c.number) << c.capacity << " " << c.start << " " << c.op;
        EXPECT_LE(t->digitCount, t->digitCapacity);
    }

    Ref<Vtext> fresh(new Vtext(str("N").get()));
    EXPECT_EQ(fresh->getNumber(), 0); // no digits at all
    fresh->incrementNumber();
    fresh->setNumber(5);
    EXPECT_EQ(fresh->digitCount, 0);

    Ref<Vtext> counted = number(3, 0);
    counted->digitCount = 0; // none in use: counting up starts a new digit
    counted->incrementNumber();
    EXPECT_EQ(digitsOf(counted.get()), "1");

    Ref<StringBuffer> buffer(new StringBuffer());
    buffer->appendCString("1234");
    Ref<Vtext> t = number(2, 0);
    t->setDigits(buffer.get());
    EXPECT_EQ(digitsOf(t.get()), "34");
    t->setDigitCapacity(0);
    t->setDigits(buffer.get());
    EXPECT_EQ(t->digitCount, 0);
}

TEST_F(Text, DigitCapacityReservesWidth) {
    Ref<Vtext> t(new Vtext(str("Ab").get()));
    t->setDigitCapacity(2);
    EXPECT_EQ(t->getWidth(), 5 + 2 * 4);
    t->setNumber(3); // measuring again shows only the digits in use
    EXPECT_EQ(t->getWidth(), 5 + 4);
}

TEST_F(Text, WrapsGreedilyAtSpaces) {
    // "Ab Cd" is 13 pixels wide: it fits a width of 13.
    struct Case {
        int32_t width;
        const char* in;
        const char* out;
    } cases[] = {
        {13, "Ab Cd\nAb Cd Ef", "Ab Cd\nAb Cd\nEf"},    // only the second line breaks, at its space
        {13, "Ab Cd\nAbcdefghij", "Ab Cd\nAbcdefghij"}, // no space: the line stays long
        {13, "Ab Cdefgh", "Ab\nCdefgh"},                // the last space before the overflow
        {13, "Abcdefghij Ab", "Abcdefghij\nAb"},        // a long word, then a break at the next space
        {13, "Ab Cd Ef Gh Ij", "Ab Cd\nEf Gh\nIj"},
        {0, "A b", "A\nb"},
    };
    for (const Case& c : cases) {
        Ref<Vtext> t(new Vtext());
        t->setSize(c.width, 0);
        Ref<StringBuffer> buffer(new StringBuffer());
        buffer->appendCString(c.in);
        t->setWrappedText(buffer.get());
        EXPECT_EQ(textOf(t.get()), c.out) << c.in;
    }
}

TEST_F(Text, WrappingTakesTheDefaultFont) {
    Ref<Vtext> t(new Vtext(nullptr, nullptr));
    t->setSize(13, 0);
    Ref<StringBuffer> buffer(new StringBuffer());
    buffer->appendCString("Ab Cd Ef");
    t->setWrappedText(buffer.get());
    EXPECT_EQ(t->font, font);
    EXPECT_EQ(textOf(t.get()), "Ab Cd\nEf");
    EXPECT_EQ(t->getHeight(), 8);
}

TEST_F(Text, LoadsAndWrapsAFile) {
    write("help.txt", std::string("Ab Cd Ef\nGh"));
    Ref<Vtext> t(new Vtext(str("old").get()));
    t->setSize(13, 0);
    forgetReportedProblems();
    testing::internal::CaptureStderr();
    t->loadText(str("missing.txt").get());
    EXPECT_EQ(textOf(t.get()), "old");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: data file " + (folder / "missing.txt").string() + ": no such file\n");
    t->loadText(str("help.txt").get());
    EXPECT_EQ(textOf(t.get()), "Ab Cd\nEf\nGh");
    EXPECT_EQ(t->getHeight(), 12);
}

TEST_F(Text, ALongTextLoadsWholeAndANulByteEndsIt) {
    std::string words;
    while (words.size() < (1u << 20)) words += "Ab Cd Ef Gh\n";
    write("help.txt", words);
    Ref<Vtext> t(new Vtext(str("old").get()));
    t->setSize(13, 0);
    t->loadText("help.txt");
    EXPECT_EQ(textOf(t.get()).size(), words.size());
    write("help.txt", std::string("Ab\0Cd", 5));
    t->loadText("help.txt");
    EXPECT_EQ(textOf(t.get()), "Ab");
}

TEST_F(Text, ChecksumFollowsTextAndColour) {
    Ref<Vtext> t(new Vtext(str("AB").get()));
    const int32_t before = t->layoutChecksum(0x10000, 0x20000, 0x8000);
    t->setText(str("AC").get()); // same size, other text
    const int32_t otherText = t->layoutChecksum(0x10000, 0x20000, 0x8000);
    EXPECT_NE(otherText, before);
    t->setTextColour(0xFFFF0000);
    EXPECT_NE(t->layoutChecksum(0x10000, 0x20000, 0x8000), otherText);
    t->setTextColour(0xFFFFFFFF);
    t->setText(str("AB").get());
    EXPECT_EQ(t->layoutChecksum(0x10000, 0x20000, 0x8000), before);

    Ref<Vtext> n = number(2, 41);
    const int32_t at41 = n->layoutChecksum(0, 0, 0x8000);
    n->incrementNumber();
    EXPECT_NE(n->layoutChecksum(0, 0, 0x8000), at41);
    EXPECT_EQ(n->textSum, 'N' + '4' + '2');
}

// Draws into an 8 x 6 frame of grey and compares with a picture: W white (the text
// colour), h a half blend of white over the background, s the half shadow of the
// background, f the fill, t the half shadow of the fill, . untouched.
class TextDrawing : public Text {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // Space 3, height 2; 'A' and '1' are full 2 x 2 blocks.
        write("pix.bin",
              uitest::fontFile(3, 2, '1', 'A',
                               {{'1', 2, uitest::blockMask(2, 2)}, {'A', 2, uitest::blockMask(2, 2)}}));
        font = new Vfont();
        ASSERT_EQ(font->load("pix.bin"), 1);
        frame = IntArray::create(8 * 6);
        for (int i = 0; i < frame.length; ++i) frame[i] = 0x00808080;
    }
    Ref<Vtext> node(const char* s) {
        Ref<Vtext> t(new Vtext(font.get(), str(s).get()));
        t->setDigitCapacity(1);
        t->setNumber(1);
        t->place(0x8000, 0x8000, 0x8000); // top-left corner at pixel (1, 1)
        return t;
    }
    void expectPicture(const std::vector<std::string>& rows) {
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint32_t want = 0;
                switch (rows[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
                case 'W':
                    want = 0xFFFFFFFF;
                    break;
                case 'h':
                    want = 0xBFBFBF;
                    break;
                case 's':
                    want = 0x404040;
                    break;
                case 'f':
                    want = 0xFF202020;
                    break;
                case 't':
                    want = 0x101010;
                    break;
                default:
                    want = 0x808080;
                    break;
                }
                EXPECT_EQ(static_cast<uint32_t>(frame[y * 8 + x]), want) << "pixel " << x << ", " << y;
            }
        }
    }
    IntArray frame;
};

TEST_F(TextDrawing, LinesThenDigitsAtThePen) {
    Ref<Vtext> t = node("A\nA");
    t->draw(frame, 8, 6, 0, 0, 8, 6);
    // clang-format off
    expectPicture({"........",
                   ".WW.....",
                   ".WWs....",
                   ".WWWW...",
                   ".WWWWs..",
                   "..ssss.."});
    // clang-format on
}

TEST_F(TextDrawing, ParentOpacityFadesTheTextButNotTheDigits) {
    Ref<Vsprite> parent(new Vsprite());
    parent->setOpacity(0x4000);
    Ref<Vtext> t = node("A");
    parent->addChild(t.get());
    t->draw(frame, 8, 6, 0, 0, 8, 6);
    // clang-format off
    expectPicture({"........",
                   ".hhWW...",
                   ".hhWWs..",
                   "....ss..",
                   "........",
                   "........"});
    // clang-format on
    parent->destroyTree();
}

TEST_F(TextDrawing, FillsAndClipsToTheRectangle) {
    Ref<Vtext> t = node("A");
    t->setFillColour(0xFF202020);
    t->draw(frame, 8, 6, 3, 0, 8, 5); // the 'A' lies left of the rectangle
    // clang-format off
    expectPicture({"...fffff",
                   "...WWfff",
                   "...WWtff",
                   "...fttff",
                   "...fffff",
                   "........"});
    // clang-format on
}

TEST_F(Text, ColumnLayoutOfTextNodes) {
    Ref<Vsprite> panel(new Vsprite());
    Ref<Vtext> a = panel->addTextBelow(str("Ab").get());
    EXPECT_EQ(a->getOffsetX(), 2 << 15);
    EXPECT_EQ(a->getOffsetY(), 0);
    EXPECT_EQ(panel->getWidth(), 5 + 4);
    Ref<Vtext> b = panel->addTextBelowWidth(str("Ab").get(), 2);
    EXPECT_EQ(b->digitCapacity, 2);
    EXPECT_EQ(b->getWidth(), 5 + 8);
    EXPECT_EQ(b->getOffsetY(), 4 << 15);
    EXPECT_EQ(panel->getWidth(), 13 + 4);
    Ref<Vtext> c = panel->addTextBelowCentered(str("A").get());
    EXPECT_EQ(c->getOffsetX(), (17 - 3) << 14);
    Ref<Vtext> d = panel->addTextBelowCenteredWidth(str("A").get(), 1);
    EXPECT_EQ(d->getOffsetX(), (17 - 7) << 14);
    EXPECT_EQ(d->getOffsetY(), 12 << 15);
    EXPECT_EQ(panel->getHeight(), 16);
    EXPECT_EQ(d->getParent(), panel);
    panel->destroyTree();
}

} // namespace
