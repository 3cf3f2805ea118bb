/*
 * Keeps a column of selectable items and turns keys and pointer positions into a choice among
 * them. The items are the node's own children, and current points at the chosen one. Moves go
 * through moveTo, which dims the old choice and brightens the new, while handleKey returns the key
 * code the caller should act on, or 0 when there is none.
 */
#include "ui/Vmenu.h"

#include "scene/GameKeys.h"

bool pocketPcLayout = false;
uint32_t panelBackgroundColour = 0x80404080;

namespace {
constexpr fixed kHighlighted = 0x8000;
constexpr fixed kDimmed = 0x4000;

// The node whose opacity shows the selection: the item itself, or its last direct child when it
// has children.
Vsprite* leafOf(Vsprite* item) {
    if (!item || !item->m_firstChild) return item;
    Vsprite* last = item->m_firstChild.get();
    while (last->m_next) last = last->m_next.get();
    return last;
}
} // namespace

Vmenu::Vmenu() {
    m_fillColour = panelBackgroundColour;
    m_depth = -1000;
}

Ref<Vtext> Vmenu::addItemWithKey(String* label, int32_t key) {
    Ref<Vtext> item(new Vtext());
    Ref<String> shown(label);
    // Drops a leading key letter and its space: "N New" is shown as "New". addItem has already
    // taken 'N' from the full label.
    if (pocketPcLayout && label && label->text && label->text[0] && label->text[1] == ' ')
        shown = String::fromCString(label->text + 2);
    item->setText(shown.get());
    item->setTag(key);
    addItemNode(item.get());
    return item;
}

Ref<Vtext> Vmenu::addItem(String* label) {
    int32_t key = label && label->text ? static_cast<signed char>(label->text[0]) : 0;
    return addItemWithKey(label, key);
}

Ref<Vtext> Vmenu::addItemWithPicture(String* label, int32_t picture) {
    Ref<Vtext> item = addItem(label);
    item->setPictureIndex(picture);
    return item;
}

void Vmenu::addItemNode(Vsprite* node) {
    if (!node) return;
    if (!current)
        current = node;
    else
        node->setOpacity(kDimmed);
    appendBelow(node);
}

void Vmenu::dimCurrent() {
    if (Vsprite* leaf = leafOf(current.get())) leaf->setOpacity(kDimmed);
}

Ref<Vsprite> Vmenu::currentLeaf() {
    return leafOf(current.get());
}

Ref<Vsprite> Vmenu::getCurrent() {
    return currentLeaf();
}

void Vmenu::moveTo(Vsprite* item) {
    // Must come before current changes, or the old item would stay bright.
    dimCurrent();
    current = item;
    highlightCurrent();
}

int32_t Vmenu::handleKey(int32_t key, int32_t x, int32_t y) {
    const int32_t code = key & 0xFF;
    // A select at (0, 0) counts as having no position and leaves current alone. Otherwise the item
    // hit becomes current first, and the switch below returns its tag.
    if (code == kSelect && (x != 0 || y != 0)) {
        for (Vsprite* item = m_firstChild.get(); item; item = item->m_next.get()) {
            if (item->m_left <= x && x < item->m_right && item->m_top <= y && y < item->m_bottom) {
                moveTo(item);
                break;
            }
        }
    }
    switch (code) {
    case kUp:
    case kDown: {
        if (!m_firstChild) return 0;
        Vsprite* before = nullptr; // the item before current, or the last item when current is first
        Vsprite* after = nullptr;  // the item after current, or the first item when current is last
        Vsprite* last = nullptr;
        bool found = false;
        for (Vsprite* item = m_firstChild.get(); item; item = item->m_next.get()) {
            if (item == current.get()) {
                found = true;
                before = last;
                after = item->m_next.get();
            }
            last = item;
        }
        if (!found) before = after = nullptr; // a current that is not an item starts over at an end
        // Wraps at both ends: with items A, B, C and C current, down finds no after and goes to A.
        Vsprite* target = code == kUp ? (before ? before : last) : (after ? after : m_firstChild.get());
        moveTo(target);
        return 0;
    }
    case kSelect:
    case kNewline:
    case kSpace:
        // Only the tag's low byte is returned, as a signed code: 200 comes back as -56.
        return current ? static_cast<signed char>(current->m_tag & 0xFF) : 0;
    case 0:
        return 0;
    default:
        for (Vsprite* item = m_firstChild.get(); item; item = item->m_next.get()) {
            if (item->m_tag == key) {
                moveTo(item);
                break;
            }
        }
        return key; // matched or not, the key goes back as it came
    }
}

void Vmenu::selectByKey(int32_t key) {
    for (Vsprite* item = m_firstChild.get(); item; item = item->m_next.get()) {
        // Skipping current makes repeated calls alternate between two items that share a tag.
        if (item != current.get() && item->m_tag == key) {
            moveTo(item);
            return;
        }
    }
}

void Vmenu::highlightCurrent() {
    // Without a current item the first one is taken; an empty menu has no leaf and nothing
    // happens.
    if (!current) current = m_firstChild;
    if (Vsprite* leaf = leafOf(current.get())) leaf->setOpacity(kHighlighted);
}

void Vmenu::selectIndex(int32_t n) {
    dimCurrent();
    Vsprite* item = m_firstChild.get();
    for (int32_t i = 0; item && i < n; ++i) item = item->m_next.get();
    // A negative n skips the loop and would otherwise pick the first item.
    if (n < 0 || !item) return;
    current = item;
    highlightCurrent();
}

int32_t Vmenu::currentIndex() {
    int32_t n = 0;
    for (Vsprite* item = m_firstChild.get(); item; item = item->m_next.get(), ++n)
        if (item == current.get()) return n;
    // Reached when current is not among the items; the result is then the item count, one past the
    // last index.
    return n;
}
