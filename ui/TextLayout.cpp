// The scene node's text-making members. They are declared with the node but live
// here, beside the text node they make, so the scene layer needs no text code.
#include "scene/Vsprite.h"
#include "ui/Vtext.h"

namespace {
// A text node for s, with room for n digits when withDigits is set, added to
// column below its content (left-aligned or centred).
Ref<Vtext> appendText(Vsprite* column, String* s, bool withDigits, int32_t n, bool centred) {
    Ref<Vtext> t(new Vtext(s));
    if (withDigits) t->setDigitCapacity(n);
    if (centred)
        column->appendBelowCentered(t.get());
    else
        column->appendBelow(t.get());
    return t;
}
} // namespace

Ref<Vtext> Vsprite::addTextBelow(String* s) {
    return appendText(this, s, false, 0, false);
}

Ref<Vtext> Vsprite::addTextBelowWidth(String* s, int32_t n) {
    return appendText(this, s, true, n, false);
}

Ref<Vtext> Vsprite::addTextBelowCentered(String* s) {
    return appendText(this, s, false, 0, true);
}

Ref<Vtext> Vsprite::addTextBelowCenteredWidth(String* s, int32_t n) {
    return appendText(this, s, true, n, true);
}
