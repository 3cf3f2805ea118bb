// The scene node's text-making members. They are declared with the node but live
// here, beside the text node they make, so the scene layer needs no text code.
#include "scene/Vsprite.h"
#include "ui/Vtext.h"

namespace {
// A text node for s; the Width forms also give it room for n digits.
Ref<Vtext> makeText(String* s, bool withDigits, int32_t n) {
    Ref<Vtext> t(new Vtext(s));
    if (withDigits) t->setDigitCapacity(n);
    return t;
}
} // namespace

Ref<Vtext> Vsprite::addTextBelow(String* s) {
    Ref<Vtext> t = makeText(s, false, 0);
    appendBelow(t.get());
    return t;
}

Ref<Vtext> Vsprite::addTextBelowWidth(String* s, int32_t n) {
    Ref<Vtext> t = makeText(s, true, n);
    appendBelow(t.get());
    return t;
}

Ref<Vtext> Vsprite::addTextBelowCentered(String* s) {
    Ref<Vtext> t = makeText(s, false, 0);
    appendBelowCentered(t.get());
    return t;
}

Ref<Vtext> Vsprite::addTextBelowCenteredWidth(String* s, int32_t n) {
    Ref<Vtext> t = makeText(s, true, n);
    appendBelowCentered(t.get());
    return t;
}
