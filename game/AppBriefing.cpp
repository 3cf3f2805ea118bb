#include "game/App.h"
#include "runtime/StringBuffer.h"
#include "scene/GameKeys.h"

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

struct SideBriefing {
    int32_t currentMarker, nextMarker, nextLineStep, firstColumn, lastColumn;
    const char* direction;
    const char* ordersFrom;
    const char* motto;
};

SideBriefing briefingFor(int32_t side, int32_t front) {
    if (side == 1) return {29, 30, 1, 0, 6, "EAST", "ALLIED HQ", "'NEVER SURRENDER!'"};
    if (side == 2) {
        if (front & 1) return {30, 29, -1, 0, 6, "WEST", "BERLIN", "'VICTORY OR DEATH!'"};
        return {30, 29, -1, 6, 15, "EAST", "BERLIN", "'VICTORY OR DEATH!'"};
    }
    return {29, 30, 1, 6, 15, "WEST", "COMRADE VORANK", "'NOT ONE STEP BACK!'"};
}
} // namespace

Ref<Vsprite> App::addMapMarker(Vsprite* parent, int32_t picture, int32_t column, int32_t row) {
    if (picture == 30 && (column <= 5 || (column == 6 && side == 1))) picture = 31;
    Ref<Vsprite> marker(new Vsprite());
    marker->setOffsetPixels(20 * column, 20 * row);
    marker->assignPicture(m_pictures.get(), picture);
    marker->setOpacity(picture == 29 ? 0x4000 : 0x6000);
    parent->insertByDepth(marker.get());
    return marker;
}

int32_t App::briefing(int32_t openMenu) {
    removeAllChildren();
    setFillColour(0xFF000000u);
    Ref<Vsprite> root(new Vsprite());
    briefingScreen = root;
    insertByDepth(root.get());

    Ref<Vsprite> mapPicture(new Vsprite());
    mapPicture->assignPicture(m_pictures.get(), 36);
    root->addChild(mapPicture.get());

    Ref<Vsprite> labels(new Vsprite());
    labels->setDepth(-2);
    struct Label {
        const char* name;
        int32_t kind; // 0 centred on x, 1 right-aligned at x, 2 left at x
        int32_t x, y;
    };
    for (Label l : {Label{"Berlin", 0, 130, 80}, Label{"Moscow", 1, 320, 20}, Label{"London", 2, 0, 80}}) {
        Ref<Vtext> t(new Vtext(smallFont.get(), intern(l.name)));
        int32_t x = l.kind == 0 ? l.x - t->m_width / 2 : l.kind == 1 ? l.x - t->m_width : l.x;
        t->setOffsetPixels(x, l.y - t->m_height);
        labels->addChild(t.get());
    }
    root->addChild(labels.get());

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

    addMapMarker(root.get(), 31, 0, 4);
    addMapMarker(root.get(), 29, 6, 4);
    addMapMarker(root.get(), 30, 15, 1);

    const SideBriefing sb = briefingFor(side, front);
    const int32_t current = front;
    const int32_t next = front + sb.nextLineStep;
    Ref<Vsprite> battleMarker, nextBattleMarker;
    for (int32_t r = 0; r < 12; ++r) {
        for (int32_t c = 0; c < 16; ++c) {
            int32_t v = kFront[r][c];
            if (v == 0) continue;
            bool inBattleColumns = c >= sb.firstColumn && c <= sb.lastColumn;
            if (v == current || v == -current) {
                Ref<Vsprite> m = addMapMarker(root.get(), sb.currentMarker, c, r);
                if (v == -current && inBattleColumns) {
                    battleColumn = c;
                    battleRow = r;
                    battleMarker = m;
                }
            } else if (v == next || v == -next) {
                Ref<Vsprite> m = addMapMarker(root.get(), sb.nextMarker, c, r);
                if (v == -next && inBattleColumns) nextBattleMarker = m;
            }
        }
    }
    layoutBriefing();
    if (!battleMarker) battleMarker = nextBattleMarker;
    if (!nextBattleMarker) nextBattleMarker = battleMarker;

    Ref<Vtext> ticker;
    if (battleMarker != nextBattleMarker) {
        Ref<StringBuffer> words(new StringBuffer());
        words->appendCString("ORDERS FROM ");
        words->appendCString(sb.ordersFrom);
        words->appendCString("... ");
        words->appendCString("ADVANCE ");
        words->appendCString(sb.direction);
        words->appendCString(" AND CLEAR ENEMY FROM FAR BANK...");
        if (front == 5) {
            words->appendCString(" DISABLE CONVOYS AND SCAVENGE SUPPLIES... ");
            words->appendCString(sb.motto);
        }
        ticker = new Vtext(smallFont.get(), words->toString().get());
        ticker->setOffsetPixels(m_width, m_height - 38);
        insertByDepth(ticker.get());
    }

    int32_t delay = nextKey() != 0 ? 0 : 1000;
    int32_t phase = 0;
    int32_t result = 0;
    bool done = false;
    bool menuNow = openMenu != 0;
    while (!done) {
        if (!isRunning()) return 0;
        onResize();
        if (ticker) {
            if (ticker->m_right < 0) done = true;
            ticker->setOffsetPixels((ticker->m_offsetX >> 15) - 2, m_height - 38);
        }
        int32_t code = nextKey();
        delay += m_frameTime;
        if (delay <= 999) code = 0;
        if (code == kFire || code == kNewline || code == kSpace || code == kDigit5) done = true;
        if (code == kSoft || code == kBack || code == kDigit0) menuNow = true;

        phase += 64 * m_frameTime;
        int32_t a = phase & 0x7FFF;
        if (nextBattleMarker) {
            bool odd = (phase & 0x8000) != 0;
            nextBattleMarker->setOpacity(odd ? 0x7FFF - a : a);
            battleMarker->setOpacity(odd ? a : 0x7FFF - a);
        }

        if (menuNow) {
            menuNow = false;
            labels->detach();
            if (ticker) ticker->detach();
            do {
                if (mainMenu()) {
                    result = 1;
                    done = true;
                }
            } while (front == 0 && isRunning() && !done);
            if (getEntry(10) != 0) done = true;
            root->addChild(labels.get());
            if (ticker) insertByDepth(ticker.get());
        }
        flushAndWait();
    }

    briefingScreen = nullptr;
    removeAllChildren();
    root->removeAllChildren();
    labels->removeAllChildren();
    setFillColour(0);
    if (battleMarker == nextBattleMarker && result == 0) {
        campaignEnd();
        return briefing(1);
    }
    return result;
}
