#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "scene/GameKeys.h"
#include "support/SceneFixture.h"
#include "ui/Vmenu.h"

namespace {

Ref<String> str(const char* s) {
    return String::fromCString(s);
}

// Menus whose items are measured in the block font (line height 4).
class Menu : public uitest::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        write("block.bin", uitest::blockFont());
        Ref<Vfont> font(new Vfont());
        ASSERT_EQ(font->load("block.bin"), 1);
        defaultFont = font;
        menu = new Vmenu();
    }
    void TearDown() override {
        menu->destroyTree();
        menu = nullptr;
        defaultFont = nullptr;
        pocketPcLayout = false;
        DataFolderTest::TearDown();
    }
    void add(std::initializer_list<const char*> labels) {
        for (const char* label : labels) menu->addItem(str(label).get());
    }
    Vsprite* item(int32_t i) {
        Vsprite* s = menu->m_firstChild.get();
        while (s && i-- > 0) s = s->m_next.get();
        return s;
    }
    // The opacity of every item, in order.
    std::vector<fixed> opacities() {
        std::vector<fixed> v;
        for (Vsprite* s = menu->m_firstChild.get(); s; s = s->m_next.get()) v.push_back(s->m_opacity);
        return v;
    }
    Ref<Vmenu> menu;
};

constexpr fixed kOn = 0x8000;
constexpr fixed kOff = 0x4000;

TEST_F(Menu, StartsAsAPanelInFront) {
    EXPECT_EQ(menu->m_fillColour, 0x80404080u);
    EXPECT_EQ(menu->m_depth, -1000);
    EXPECT_FALSE(menu->current);
    EXPECT_FALSE(menu->currentLeaf());
    EXPECT_EQ(menu->getWidth(), 0);
    EXPECT_EQ(menu->handleKey(kSelect, 0, 0), 0);
    EXPECT_EQ(menu->handleKey(kUp, 0, 0), 0); // nothing to move between
}

TEST_F(Menu, ItemsStackAndOnlyTheFirstIsHighlighted) {
    add({"New Game", "Help", "Exit"});
    EXPECT_EQ(opacities(), (std::vector<fixed>{kOn, kOff, kOff}));
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(item(1)->getOffsetY(), 4 << 15);
    EXPECT_EQ(item(2)->getOffsetX(), 2 << 15);
    EXPECT_EQ(menu->getHeight(), 12);
    EXPECT_EQ(menu->getWidth(), 3 + 2 * 2 + 3 + 3 + 2 * 3 + 4); // "New Game" and the margins
    EXPECT_EQ(item(2)->getTag(), 'E');
}

TEST_F(Menu, UpAndDownWrapAround) {
    add({"Allied Ace", "German Ace", "Soviet Ace"});
    struct Step {
        int32_t key, index;
    } steps[] = {{3, 2}, {4, 0}, {4, 1}, {4, 2}, {4, 0}, {3, 2}, {3, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(menu->handleKey(s.key, 0, 0), 0) << s.key;
        EXPECT_EQ(menu->currentIndex(), s.index) << s.key;
        std::vector<fixed> want(3, kOff);
        want[static_cast<size_t>(s.index)] = kOn;
        EXPECT_EQ(opacities(), want);
    }
}

TEST_F(Menu, PocketPcLabelsLoseTheirKeyPrefix) {
    struct Case {
        bool pocketPc;
        const char* label;
        const char* shown;
        int32_t key;
    } cases[] = {
        {true, "0 Menu", "Menu", '0'},
        {false, "0 Menu", "0 Menu", '0'},
        {true, "New Game", "New Game", 'N'},
        {true, "5", "5", '5'},
        {true, "9 ", "", '9'},
        {true, "", "", 0},
    };
    for (const Case& c : cases) {
        pocketPcLayout = c.pocketPc;
        Ref<Vtext> t = menu->addItem(str(c.label).get());
        EXPECT_STREQ(t->getText()->text, c.shown) << c.label;
        EXPECT_EQ(t->getTag(), c.key) << c.label;
    }
    pocketPcLayout = true;
    Ref<Vtext> keyed = menu->addItemWithKey(str("2 Go").get(), 200);
    EXPECT_STREQ(keyed->getText()->text, "Go");
    EXPECT_EQ(keyed->getTag(), 200);
    Ref<Vtext> pictured = menu->addItemWithPicture(str("8 Back").get(), 32);
    EXPECT_STREQ(pictured->getText()->text, "Back");
    EXPECT_EQ(pictured->getTag(), '8');
    EXPECT_EQ(pictured->getPictureIndex(), 32); // kept for the button form
    EXPECT_EQ(pictured->getWidth(), 3 + 3 * 2); // still sized by its text
}

TEST_F(Menu, KeysSelectAndReportItems) {
    add({"New Game", "Help", "Exit"});
    menu->addItemWithKey(str("Odd").get(), 200);
    EXPECT_EQ(menu->handleKey(kDown, 0, 0), 0);
    EXPECT_EQ(menu->handleKey('N', 0, 0), 78); // moves the highlight to "New Game"
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(opacities(), (std::vector<fixed>{kOn, kOff, kOff, kOff}));
    for (int32_t select : {5, 10, 32}) EXPECT_EQ(menu->handleKey(select, 0, 0), 78) << select;
    EXPECT_EQ(menu->handleKey('Z', 0, 0), 'Z'); // no item: returned unchanged, nothing moves
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(menu->handleKey(0, 0, 0), 0);
    EXPECT_EQ(menu->handleKey(0x100 + 'E', 0, 0), 0x100 + 'E'); // item keys are compared whole
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(menu->handleKey(200, 0, 0), 200);
    EXPECT_EQ(menu->currentIndex(), 3);
    EXPECT_EQ(menu->handleKey(kSelect, 0, 0), -56); // the key's low 8 bits, signed
}

TEST_F(Menu, TapsChooseTheItemUnderThePoint) {
    add({"Ab", "Cd", "Ef"});
    menu->layout(0, 0, 0x8000); // items at x 2..6, y 0..3, 4..7, 8..11
    ASSERT_EQ(item(1)->m_top, 4);
    EXPECT_EQ(menu->handleKey(kSelect, 0, 0), 'A'); // (0, 0) is no tap: the current item
    EXPECT_EQ(menu->handleKey(kSelect, 3, 9), 'E');
    EXPECT_EQ(menu->currentIndex(), 2);
    EXPECT_EQ(menu->handleKey(kSelect, 6, 4), 'C'); // the last column and first row of "Cd"
    EXPECT_EQ(menu->handleKey(kSelect, 7, 4), 'C'); // right of every item: the current item
    EXPECT_EQ(menu->handleKey(kSelect, 1, 30), 'C');
    EXPECT_EQ(opacities(), (std::vector<fixed>{kOff, kOn, kOff}));
}

TEST_F(Menu, SelectByKeyAndIndex) {
    add({"Allied Ace", "German Ace", "Soviet Ace", "Back"});
    menu->selectByKey('S');
    EXPECT_EQ(menu->currentIndex(), 2);
    menu->selectByKey('X');
    EXPECT_EQ(menu->currentIndex(), 2);
    menu->selectIndex(1);
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(opacities(), (std::vector<fixed>{kOff, kOn, kOff, kOff}));
    menu->selectIndex(4); // beyond the last item: nothing is highlighted
    EXPECT_EQ(opacities(), (std::vector<fixed>(4, kOff)));
    EXPECT_EQ(menu->currentIndex(), 1);
    menu->selectIndex(-1);
    EXPECT_EQ(opacities(), (std::vector<fixed>(4, kOff)));
    menu->highlightCurrent();
    EXPECT_EQ(opacities(), (std::vector<fixed>{kOff, kOn, kOff, kOff}));
}

TEST_F(Menu, CurrentOutsideTheItems) {
    add({"Ab", "Cd"});
    Ref<Vsprite> stray(new Vsprite());
    menu->current = stray;
    EXPECT_EQ(menu->currentIndex(), 2);
    menu->handleKey(kDown, 0, 0); // down from nowhere starts at the first item
    EXPECT_EQ(menu->currentIndex(), 0);
    menu->current = stray;
    menu->handleKey(kUp, 0, 0); // up from nowhere starts at the last
    EXPECT_EQ(menu->currentIndex(), 1);
}

// In the button form each item is a row holding its background and, last, its
// content: highlighting acts on the content and leaves the background alone.
TEST_F(Menu, ButtonRowsHighlightTheirLastChild) {
    Ref<Vsprite> rows[2], backgrounds[2], contents[2];
    for (int i = 0; i < 2; ++i) {
        rows[i] = new Vsprite();
        backgrounds[i] = new Vsprite();
        contents[i] = new Vsprite();
        rows[i]->setTag('a' + i);
        rows[i]->addChild(backgrounds[i].get());
        rows[i]->addChild(contents[i].get());
        menu->addItemNode(rows[i].get());
    }
    EXPECT_EQ(menu->currentLeaf(), contents[0]);
    EXPECT_EQ(menu->getCurrent(), contents[0]);
    contents[1]->setOpacity(kOff);
    EXPECT_EQ(menu->handleKey(kDown, 0, 0), 0);
    EXPECT_EQ(menu->current, rows[1]);
    EXPECT_EQ(contents[0]->m_opacity, kOff);
    EXPECT_EQ(contents[1]->m_opacity, kOn);
    EXPECT_EQ(backgrounds[1]->m_opacity, kOn);
    EXPECT_EQ(menu->handleKey(kSelect, 0, 0), 'b');
    menu->dimCurrent();
    EXPECT_EQ(contents[1]->m_opacity, kOff);
}

// A menu in the root viewport: the half-transparent panel, the highlighted item in
// white, the others at half strength; moving the highlight repaints both items.
TEST_F(Menu, DrawsInTheViewportAndRepaintsTheHighlight) {
    SceneFixture scene(16, 12);
    scene.root->setFillColour(0xFF000000); // an opaque background, as the game's views have
    add({"Ab", "Cd"});
    scene.root->insertByDepth(menu.get());
    scene.root->flush();
    const uint32_t panel = 0x202040;            // 0x404080 half over black
    const uint32_t faded = 0x101020 + 0x7F7F7F; // white half over the panel
    EXPECT_EQ(scene.pixel(0, 0), panel);
    EXPECT_EQ(scene.pixel(8, 7), panel);
    EXPECT_EQ(scene.pixel(9, 0), 0xFF000000u); // right of the menu (9 wide)
    EXPECT_EQ(scene.pixel(2, 0), 0xFFFFFFFFu); // "Ab", highlighted
    EXPECT_EQ(scene.pixel(2, 4), faded);       // "Cd"
    menu->handleKey(kDown, 0, 0);
    scene.root->flush();
    EXPECT_EQ(scene.pixel(2, 0), faded);
    EXPECT_EQ(scene.pixel(2, 4), 0xFFFFFFFFu);
}

} // namespace
