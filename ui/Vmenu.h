#pragma once
#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/String.h"
#include "scene/Vsprite.h"
#include "ui/Vtext.h"

// Set by the application on tap-driven devices: menu labels such as "2 Go" then
// lose their key prefix ("Go"), since the items are tapped rather than keyed.
extern bool pocketPcLayout;
// The half-transparent dark blue behind menus and panels (alpha in the top byte).
extern uint32_t panelBackgroundColour;

// A vertical list of items with one of them highlighted, driven by game key codes
// and stylus taps.
//
// The items are the menu's children in the order they were added, stacked with
// the column layout; an item's key (its tag) is what handleKey reports when the
// item is chosen. An item's leaf is the item itself, or its last child when it has
// children (a button row holds its background and, last, its content): the
// highlighted leaf has opacity 0x8000, every other item 0x4000.
class Vmenu : public Vsprite {
public:
    // Panel background fill, depth -1000 (in front of the scene), no items.
    Vmenu();

    // Adds a text item keyed `key`. With pocketPcLayout a label whose second
    // character is a space loses its first two characters (the key stays as given).
    virtual Ref<Vtext> addItemWithKey(String* label, int32_t key);
    // addItemWithKey keyed by the label's first character (as a signed 8-bit code).
    virtual Ref<Vtext> addItem(String* label);
    // addItem, remembering a picture for the button form (a text item does not draw it).
    virtual Ref<Vtext> addItemWithPicture(String* label, int32_t picture);
    // Appends node below the items; the first item becomes current, later ones are dimmed.
    virtual void addItemNode(Vsprite* node);
    // The current item's leaf (if any) goes to 0x4000.
    virtual void dimCurrent();
    // The leaf of the current item; null before the first item.
    virtual Ref<Vsprite> currentLeaf();
    // The same as currentLeaf.
    virtual Ref<Vsprite> getCurrent();
    // Acts on a game key code (its low 8 bits) and, for code 5, a tap at (x, y)
    // ((0, 0) is no tap; a tap on an item selects it first). Up and down move the
    // highlight, wrapping at the ends, and give 0; select (5), newline (10) and
    // space (32) give the current item's key as a signed 8-bit value; 0 gives 0;
    // any other code selects the item with that key, if there is one, and is
    // returned as it came.
    virtual int32_t handleKey(int32_t key, int32_t x, int32_t y);
    // Moves the highlight to an item other than the current one keyed `key`, if any.
    virtual void selectByKey(int32_t key);
    // Highlights the current item's leaf, making the first item current when none is.
    virtual void highlightCurrent();
    // Dims the current item, then makes item n (from 0) current and highlights it;
    // with no item n, nothing is highlighted until the next highlight.
    virtual void selectIndex(int32_t n);
    // The number of items before the current one (the item count when it is not an item).
    virtual int32_t currentIndex();

    Ref<Vsprite> current;

private:
    // Makes item current and highlights it, dimming the old one.
    void moveTo(Vsprite* item);
};
