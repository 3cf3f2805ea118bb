/*
 * Shows the menus and full-screen pages, each holding its caller until the screen is left. The
 * main menu opens the side choice, the help and the about panel, and its return value tells the
 * caller whether a new game was begun. Menus are detached and their trees destroyed before their
 * functions return. Where the small font differs from the default one, makeButtons() rebuilds a
 * menu's plain items as picture buttons.
 */
#include "game/App.h"
#include "game/Tank.h"
#include "scene/GameKeys.h"

#include "PictureNumbers.h"

namespace {
String* text(const char* literal) {
    return intern(literal);
}
} // namespace

// Returns 1 only when a new game was begun, 0 on resuming or quitting. The letters in the switch
// match the first letters of the labels, so keep the two in step.
int32_t App::mainMenu() {
    Ref<Vmenu> menu(new Vmenu());
    menu->addItem(text("New Game"));
    menu->selectByKey('N');
    if (front != 0) {
        menu->addItem(text("Resume"));
        menu->selectByKey('R');
    }
    menu->addItem(text(soundOff ? "Sound: Off" : "Sound: On"));
    menu->addItem(text("Help"));
    menu->addItem(text("About"));
    menu->addItem(text("Exit"));
    if (smallFont.get() != defaultFont.get()) makeButtons(menu.get());
    addCentered(menu.get());

    while (isRunning()) {
        if (onResize()) {
            menu->detach();
            addCentered(menu.get());
        }
        int32_t code = menu->handleKey(nextKey(), tapX, tapY);
        // Cleared so that one tap is not handed to the menu twice.
        tapX = 0;
        tapY = 0;
        switch (code) {
        case kSoft:
        case kBack:
        case kDigit0:
        case 'R':
            // With front at 0 there is nothing to resume, so the back keys leave the menu
            // standing.
            if (front != 0) {
                menu->detach();
                menu->destroyTree(); // button rows have children of their own
                return 0;
            }
            break;
        case 'A':
            aboutPanel(menu.get());
            break;
        case 'E':
            m_stopped = 1;
            break;
        case 'H':
            menu->detach();
            flush();
            helpScreen();
            addCentered(menu.get());
            break;
        case 'N':
            menu->detach();
            if (sideMenu()) {
                menu->destroyTree();
                return 1;
            }
            addCentered(menu.get());
            break;
        case 'S': {
            soundOff = soundOff ? 0 : 1;
            // The current leaf is the item's text, in the button form too.
            Ref<Vsprite> item = menu->getCurrent();
            if (auto* label = dynamic_cast<Vtext*>(item.get()))
                label->setText(text(soundOff ? "Sound: Off" : "Sound: On"));
            saveGame();
            break;
        }
        default:
            break;
        }
        flushAndWait();
    }
    menu->detach();
    menu->destroyTree();
    return 0;
}

void App::aboutPanel(Vmenu* menu) {
    Ref<Vsprite> panel(new Vsprite());
    panel->setDepth(-2);
    panel->setFillColour(kPanelColour);
    // The last legal line sets the panel's width, so it is made first although it is appended
    // last.
    Ref<Vtext> notice(new Vtext(text(kLegalLines[kLegalLineCount - 1])));
    panel->setSize(notice->m_width, 0);
    panel->addTextBelowCentered(text("Korvane v 1.0"));
    for (int32_t i = 0; i < kLegalLineCount - 1; ++i) panel->addTextBelowCentered(text(kLegalLines[i]));
    panel->appendBelowCentered(notice.get());
    menu->detach();
    addCentered(panel.get());
    waitForKey(60000);
    panel->detach();
    panel->removeAllChildren();
    addCentered(menu);
}

// Returns 1 after starting a new game, 0 on going back or quitting. A level change takes effect at
// once and stays after going back, while the side changes only with a choice that ends the loop.
int32_t App::sideMenu() {
    Ref<Vmenu> menu(new Vmenu());
    menu->addItem(text("Allied Ace"));
    menu->addItem(text("German Ace"));
    menu->addItem(text("Soviet Ace"));
    menu->selectByKey(side == 1 ? 'A' : side == 2 ? 'G' : 'S');
    Ref<Vtext> level = menu->addItem(text("Level: Medium"));
    if (difficulty == 0) level->setText(text("Level: Easy  "));
    if (difficulty >= 2) level->setText(text("Level: Hard  "));
    menu->addItem(text("Back"));
    if (smallFont.get() != defaultFont.get()) makeButtons(menu.get());
    addCentered(menu.get());
    const int32_t entrySide = side;

    bool chosen = false;
    while (!chosen) {
        if (!isRunning()) {
            // Quitting here is not choosing a side: the campaign in progress is kept
            // rather than restarted and saved over.
            menu->detach();
            menu->destroyTree();
            return 0;
        }
        if (onResize()) {
            menu->detach();
            addCentered(menu.get());
        }
        int32_t code = menu->handleKey(nextKey(), tapX, tapY);
        Ref<Vsprite> current = menu->getCurrent();
        switch (code) {
        case kSoft:
        case kBack:
        case kDigit0:
        case 'B':
            menu->detach();
            menu->destroyTree();
            return 0;
        case 'A':
            side = 1;
            chosen = true;
            break;
        case 'G':
            side = 2;
            chosen = true;
            break;
        case 'S':
            side = 3;
            chosen = true;
            break;
        case 'L': {
            // Steps 0, 1, 2 and back to 0, which also keeps the index inside kLabels.
            difficulty = difficulty >= 2 ? 0 : difficulty + 1;
            static const char* const kLabels[3] = {"Level: Easy  ", "Level: Medium", "Level: Hard  "};
            level->setText(text(kLabels[difficulty]));
            break;
        }
        default:
            break;
        }
        flushAndWait();
    }
    // The tank is rebuilt only for a different side; choosing the same side again keeps the
    // present one.
    if (side != entrySide) {
        if (player) player->destroyTree();
        player = createTank(side, kPlayerMaxDamage);
    }
    newGame(5);
    menu->detach();
    menu->destroyTree();
    return 1;
}

void App::helpScreen() {
    Ref<Vtext> help(new Vtext());
    help->setDepth(-2);
    help->setFillColour(kPanelColour);
    int32_t w = m_width < 232 ? m_width : 232;
    help->setSize(w, 0);
    help->loadText("help.txt");
    addCentered(help.get());
    // 0x4000 is half a pixel in 15-bit fixed point: a width of 240 leaves 8 pixels over and gives
    // an offset of 4.
    const fixed x = (m_width - w) * 0x4000;
    help->setOffsetFixed(x, 0);
    flush();
    while (nextKey() != 0) waitFrame(1);
    const int32_t lineHeight = defaultFont ? defaultFont->lineHeight() : 10;
    // A page is one line short of the whole lines that fit, so a line carries over: height 320
    // with 12-pixel lines gives 25 * 12 = 300.
    const int32_t page = lineHeight > 0 ? (m_height / lineHeight - 1) * lineHeight : m_height;
    fixed y = 0;
    fixed drawnWhole = 0; // the offset of the page last drawn in one piece
    while (isRunning()) {
        if (onResize()) break;
        int32_t code = nextKey() & 0xFF;
        if (code == kFire && tapY != 0) {
            int32_t tap = tapY;
            tapY = 0;
            int32_t q = m_height >> 2;
            // On a height of 320, a tap with y over 240 pages down and one under 80 pages up;
            // between them it stays kFire and closes the help.
            if (tap > m_height - q)
                code = kDown;
            else if (tap < q)
                code = kUp;
        }
        if (code == kLeft || code == kUp || code == kDigit2) {
            if (y < 0) y += page << 15;
            help->setOffsetFixed(x, y);
        } else if (code == kRight || code == kDown || code == kDigit8) {
            // y is zero or negative. Paging stops once the end of the text is in view: 700 pixels
            // on a 320 screen move to -300 and then -600, where 100 are left.
            if (help->m_height + (y >> 15) > m_height) y -= page << 15;
            help->setOffsetFixed(x, y);
        } else if (code == kFire || code == kSoft || code == kBack || code == kNewline || code == kSpace ||
                   code == kDigit5) {
            break;
        } else if (code == 0) {
            // Drawing waits until no key is left, so quick presses are drawn as one change.
            wipeRows();
            if (y != drawnWhole) {
                // The wipe draws the new page in bands of rows, and a band's top row
                // gets no drop shadow from the text above it: the page is drawn
                // again in one piece, as it is when first shown.
                help->invalidateAll();
                flush();
                drawnWhole = y;
            }
            waitFrame(64);
        }
    }
    removeChild(help.get());
}

int32_t App::campaignEnd() {
    setFillColour(0xFF000000u);
    Ref<Vsprite> screen(new Vsprite());
    screen->assignPicture(m_pictures.get(), kPictureWarOver);
    showPicture(screen.get());
    // The victory picture appears for side 2 unless the column is 6, and for the other sides only
    // when it is 6.
    if ((side == 2) != (battleColumn == 6)) {
        Ref<Vsprite> overlay(new Vsprite());
        overlay->assignPicture(m_pictures.get(), kPictureVictory);
        overlay->setOffsetFixed(screen->m_offsetX, screen->m_offsetY);
        overlay->setScale(screen->m_scale);
        insertByDepth(overlay.get());
    }
    playSound("music3");
    flush();
    waitFrame(500);
    waitForKey(0x7FFFFFFF);
    removeAllChildren();
    setFillColour(0);
    return newGame(0);
}

// Moves each item out of the menu into a new row with a button picture behind it. The tag and the
// selection go over to the row, so the menu's keys still lead to it.
Vmenu* App::makeButtons(Vmenu* menu) {
    Ref<Vsprite> leaf = menu->currentLeaf();
    Ref<Vsprite> items = menu->m_firstChild;
    menu->m_firstChild = nullptr;
    // Chosen before the loop, which overwrites m_width.
    int32_t picture = menu->m_width > 50 ? kPictureButton : kPictureButtonS;
    menu->m_fillColour = 0;
    for (Ref<Vsprite> s = items; s;) {
        // Kept before the link is cut, or the rest of the chain would be lost.
        Ref<Vsprite> next = s->m_next;
        s->m_next = nullptr;
        s->m_parent = nullptr;
        Ref<Vsprite> row(new Vsprite());
        row->setTag(s->m_tag);
        menu->addChild(row.get());
        if (s == leaf) menu->current = row;
        Ref<Vsprite> background(new Vsprite());
        background->assignPicture(m_pictures.get(), picture);
        int32_t w = background->m_width;
        menu->m_width = w;
        row->m_width = w;
        row->m_height = background->m_height;
        row->setOffsetFixed(0, 2 * s->m_offsetY);
        // Each pass overwrites this, so the last item decides: at 36 pixels with a 22-pixel button
        // the menu is 22 + 72 = 94 high.
        menu->m_height = background->m_height + 2 * (s->m_offsetY >> 15);
        Ref<Vsprite> content;
        int32_t nudge;
        if (s->m_pictureIndex != -1) {
            content = new Vsprite();
            content->setTag(s->m_tag);
            content->setOpacity(s->m_opacity);
            content->assignPicture(m_pictures.get(), s->m_pictureIndex);
            nudge = 0;
        } else {
            content = s;
            nudge = 1;
        }
        // Centres the content; an 11-pixel text on a 22-pixel button lands at 1 + 6 = 7.
        content->setOffsetPixels((w - content->m_width) >> 1,
                                 nudge + ((background->m_height - content->m_height + 1) >> 1));
        background->setDepth(1);
        row->insertByDepth(background.get());
        content->m_parent = nullptr;
        row->insertByDepth(content.get());
        s = next;
    }
    return menu;
}
