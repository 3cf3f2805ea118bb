/*
 * Shows the campaign map before a mission and tells the caller whether a new game was begun from
 * the menu. briefing builds the map's tree, marks the cells of the current and the next front line
 * from the table, and runs frames until a key, the ticker's end or the menu finishes it. The two
 * battle markers carry the state between these steps: when they are the same node, or both
 * missing, there is no pair of battles to show, so no ticker runs and the campaign's end follows
 * unless a new game was started. Marking also sets battleColumn, which layoutBriefing needs on
 * narrow screens, so it must come first.
 */
#include "game/App.h"
#include "game/GameTexts.h"
#include "runtime/StringBuffer.h"
#include "scene/GameKeys.h"

#include "PictureNumbers.h"

namespace {
// The campaign map's front lines: one signed value per 20 x 20 cell of the
// 320 x 240 map. |v| is the front line a cell lies on; negative cells are where
// a battle of that line can take place. Rows 9 to 11 hold no front.
constexpr int8_t kFront[12][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 7, 8, 9, 9},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 7, 8, -9, -10},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, -7, -8, 9, 9},
    {0, 0, 0, 0, 0, 2, 2, 2, 3, 4, 5, -6, 0, 7, 8, 8},
    {-10, 0, 0, 4, -3, -2, -1, -2, -3, -4, -5, 0, 6, 0, 7, 7},
    {-9, 0, 5, -4, 3, 2, 2, 2, 3, 0, 4, 5, 0, 6, 6, 0},
    {-8, -7, -5, 0, 4, 3, 3, 3, 0, 0, 4, 0, 5, 0, 0, 6},
    {7, 6, -6, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 5, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0},
    {},
    {},
    {},
};

} // namespace

// A side's briefing: the markers of the current and the next front line, the step
// from one line to the next, the columns its battles take place in, and the words
// of its orders.
struct SideBriefing {
    // nextLineStep is +1 or -1 and is added to the front to get the next line. Both column limits
    // are inclusive.
    int32_t currentMarker, nextMarker, nextLineStep, firstColumn, lastColumn;
    const char* direction;
    const char* ordersFrom;
    const char* motto;
};

namespace {

SideBriefing briefingFor(int32_t side, int32_t front) {
    if (side == 1)
        return {kPictureMarkDe, kPictureMarkSu, 1, 0, 6, kEastWord, "ALLIED HQ", "'NEVER SURRENDER!'"};
    if (side == 2) {
        if (front & 1)
            return {kPictureMarkSu, kPictureMarkDe, -1, 0, 6, kWestWord, "BERLIN", "'VICTORY OR DEATH!'"};
        return {kPictureMarkSu, kPictureMarkDe, -1, 6, 15, kEastWord, "BERLIN", "'VICTORY OR DEATH!'"};
    }
    return {kPictureMarkDe, kPictureMarkSu, 1, 6, 15, kWestWord, "COMRADE VORANK", "'NOT ONE STEP BACK!'"};
}

// The capitals' names on the map, in `font`.
Ref<Vsprite> capitalLabels(Vfont* font) {
    Ref<Vsprite> labels(new Vsprite());
    labels->setDepth(-2);
    struct Label {
        const char* name;
        int32_t kind; // 0 centred on x, 1 right-aligned at x, 2 left at x
        int32_t x, y;
    };
    for (Label l : {Label{"Berlin", 0, 130, 80}, Label{"Moscow", 1, 320, 20}, Label{"London", 2, 0, 80}}) {
        Ref<Vtext> t(new Vtext(font, intern(l.name)));
        // Turns the anchor into a left edge by the text's measured width, so Moscow ends exactly
        // at 320. The y given is the bottom of the text, hence the height taken off below.
        int32_t x = l.kind == 0 ? l.x - t->m_width / 2 : l.kind == 1 ? l.x - t->m_width : l.x;
        t->setOffsetPixels(x, l.y - t->m_height);
        labels->addChild(t.get());
    }
    return labels;
}

// The map's grid: a faint line between every two cells.
void addGridLines(Vsprite* root) {
    auto gridLine = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        Ref<Vsprite> line(new Vsprite());
        line->setSize(w, h);
        line->setOffsetPixels(x, y);
        line->setDepth(-1);
        line->setFillColour(0x40FFFFFFu);
        root->addChild(line.get());
    };
    for (int32_t x = 0; x <= 300; x += 20) gridLine(x, 0, 1, 240);
    for (int32_t y = 20; y <= 220; y += 20) gridLine(0, y, 320, 1);
}
} // namespace

Ref<Vsprite> App::addMapMarker(Vsprite* parent, int32_t picture, int32_t column, int32_t row) {
    // The western columns show the other marker in place of this one, and column 6 does so only
    // for side 1. The swap comes before the picture and the opacity are chosen, so both follow the
    // marker really shown.
    if (picture == kPictureMarkSu && (column <= 5 || (column == 6 && side == 1))) picture = kPictureMarkAl;
    Ref<Vsprite> marker(new Vsprite());
    marker->setOffsetPixels(20 * column, 20 * row);
    marker->assignPicture(m_pictures.get(), picture);
    marker->setOpacity(picture == kPictureMarkDe ? 0x4000 : 0x6000);
    parent->insertByDepth(marker.get());
    return marker;
}

int32_t App::briefing(int32_t openMenu) {
    BriefingNodes nodes = showBriefingMap();
    const SideBriefing sb = briefingFor(side, front);
    markFrontLines(nodes, sb);
    layoutBriefing();
    // After these two lines the markers are both set or both null, so the blinking in runBriefing
    // has to test only one of them.
    if (!nodes.battleMarker) nodes.battleMarker = nodes.nextBattleMarker;
    if (!nodes.nextBattleMarker) nodes.nextBattleMarker = nodes.battleMarker;
    if (nodes.battleMarker != nodes.nextBattleMarker) nodes.ticker = showOrdersTicker(sb);

    const int32_t result = runBriefing(nodes, openMenu != 0);
    // The game is stopping, so the map is left standing and the caller gets 0, which ends the
    // briefing loop in App::run.
    if (result < 0) return 0;
    // Cleared so that a later resize lays out the hint bars again instead of the briefing.
    briefingScreen = nullptr;
    removeAllChildren();
    nodes.root->removeAllChildren();
    nodes.labels->removeAllChildren();
    setFillColour(0);
    // No further battle and no new game: the campaign's end is shown, and a fresh briefing opens
    // with its menu up. That briefing's result becomes this one's.
    if (nodes.battleMarker == nodes.nextBattleMarker && result == 0) {
        campaignEnd();
        return briefing(1);
    }
    return result;
}

App::BriefingNodes App::showBriefingMap() {
    removeAllChildren();
    setFillColour(0xFF000000u);
    BriefingNodes nodes;
    nodes.root = new Vsprite();
    briefingScreen = nodes.root;
    insertByDepth(nodes.root.get());

    Ref<Vsprite> mapPicture(new Vsprite());
    mapPicture->assignPicture(m_pictures.get(), kPictureEurope);
    nodes.root->addChild(mapPicture.get());
    nodes.labels = capitalLabels(smallFont.get());
    nodes.root->addChild(nodes.labels.get());
    addGridLines(nodes.root.get());

    addMapMarker(nodes.root.get(), kPictureMarkAl, 0, 4);
    addMapMarker(nodes.root.get(), kPictureMarkDe, 6, 4);
    addMapMarker(nodes.root.get(), kPictureMarkSu, 15, 1);
    return nodes;
}

void App::markFrontLines(BriefingNodes& nodes, const SideBriefing& sb) {
    const int32_t current = front;
    const int32_t next = front + sb.nextLineStep;
    for (int32_t r = 0; r < 12; ++r) {
        for (int32_t c = 0; c < 16; ++c) {
            int32_t v = kFront[r][c];
            // Must stay ahead of the comparisons: for side 2 at front 1 the next line is 0, and
            // every empty cell would be marked as front.
            if (v == 0) continue;
            bool inBattleColumns = c >= sb.firstColumn && c <= sb.lastColumn;
            if (v == current || v == -current) {
                Ref<Vsprite> m = addMapMarker(nodes.root.get(), sb.currentMarker, c, r);
                if (v == -current && inBattleColumns) {
                    battleColumn = c;
                    battleRow = r;
                    nodes.battleMarker = m;
                }
            } else if (v == next || v == -next) {
                Ref<Vsprite> m = addMapMarker(nodes.root.get(), sb.nextMarker, c, r);
                if (v == -next && inBattleColumns) nodes.nextBattleMarker = m;
            }
        }
    }
}

Ref<Vtext> App::showOrdersTicker(const SideBriefing& sb) {
    Ref<StringBuffer> words(new StringBuffer());
    words->appendCString("ORDERS FROM ");
    words->appendCString(sb.ordersFrom);
    words->appendCString("... ");
    words->appendCString(kAdvanceWord);
    words->appendCString(sb.direction);
    words->appendCString(" AND CLEAR ENEMY FROM FAR BANK...");
    if (front == 5) {
        words->appendCString(" DISABLE CONVOYS AND SCAVENGE SUPPLIES... ");
        words->appendCString(sb.motto);
    }
    Ref<Vtext> ticker(new Vtext(smallFont.get(), words->toString().get()));
    // Starts just past the right edge, so the text slides into view.
    ticker->setOffsetPixels(m_width, m_height - 38);
    insertByDepth(ticker.get());
    return ticker;
}

int32_t App::runBriefing(BriefingNodes& nodes, bool menuNow) {
    Vtext* ticker = nodes.ticker.get();
    // If a key is already waiting, it is used up here and keys are ignored for the first second,
    // so that a press meant for the screen before does not skip the briefing. Otherwise keys count
    // at once.
    int32_t delay = nextKey() != 0 ? 0 : 1000;
    int32_t phase = 0;
    int32_t result = 0;
    bool done = false;
    while (!done) {
        if (!isRunning()) return -1;
        onResize();
        if (ticker) {
            // The whole text has left the screen on the left, which ends the briefing as fire
            // would.
            if (ticker->m_right < 0) done = true;
            // The offset is fixed point with 15 fraction bits, so the shift gives pixels; the text
            // moves 2 pixels a frame, whatever the frame time. The height is read again each time
            // because onResize may have changed it.
            ticker->setOffsetPixels((ticker->m_offsetX >> 15) - 2, m_height - 38);
        }
        int32_t code = nextKey();
        delay += m_frameTime;
        if (delay <= 999) code = 0;
        if (code == kFire || code == kNewline || code == kSpace || code == kDigit5) done = true;
        if (code == kSoft || code == kBack || code == kDigit0) menuNow = true;

        // At 64 a millisecond each half of the cycle lasts 512 ms. Bit 15 tells the halves apart
        // and the lower bits are the ramp: one marker fades in as the other fades out, and both
        // are near half at 256 ms.
        phase += 64 * m_frameTime;
        int32_t a = phase & 0x7FFF;
        if (nodes.nextBattleMarker) {
            bool odd = (phase & 0x8000) != 0;
            nodes.nextBattleMarker->setOpacity(odd ? 0x7FFF - a : a);
            nodes.battleMarker->setOpacity(odd ? a : 0x7FFF - a);
        }

        if (menuNow) {
            menuNow = false;
            nodes.labels->detach();
            if (ticker) ticker->detach();
            do {
                if (mainMenu()) {
                    result = 1;
                    done = true;
                }
            } while (front == 0 && isRunning() && !done);
            // A nonzero entry is the saved place of a mission under way, so the briefing ends and
            // play goes on. The result stays 0 unless a new game was started.
            if (getEntry(SaveEntry::PlayerX) != 0) done = true;
            nodes.root->addChild(nodes.labels.get());
            if (ticker) insertByDepth(ticker);
        }
        flushAndWait();
    }
    return result;
}
