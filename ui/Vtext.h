#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "runtime/CountedArray.h"
#include "runtime/Ref.h"
#include "runtime/String.h"
#include "runtime/StringBuffer.h"
#include "scene/Vsprite.h"
#include "ui/Vfont.h"

// The font new text nodes take; the application sets it once the fonts are loaded.
extern Ref<Vfont> defaultFont;
// The colour new text nodes take (0xTTRRGGBB; white by default).
extern uint32_t defaultTextColour;

// A scene node showing a text in a font, optionally followed by a decimal number.
//
// The text may hold '\n' (line break) and '\t' (advance to the next tab stop).
// The number is kept as decimal characters in `digits`, least significant first,
// so that counters on the head-up panel change in place without building strings;
// it is drawn after the text, on the text's last line. Every change of text,
// digits or font re-measures the node; layoutChecksum includes the text and the
// colour, so a changed text is redrawn by the next layout pass.
class Vtext : public Vsprite {
public:
    // Default font and colour, no text, no digits.
    Vtext();
    explicit Vtext(String* text);
    Vtext(Vfont* font, String* text);

    // The scene node's checksum plus textSum plus textColour (wrapping).
    int32_t layoutChecksum(fixed x, fixed y, fixed scale) override;
    // Fills the rectangle with the fill colour (alpha from its top byte), then draws
    // the text from the node's top-left corner, skipping characters outside the
    // rectangle, then the digits at the pen. The text fades with the node's opacity
    // times its parent's; the digits with the node's own opacity only.
    void draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) override;

    // setNumber(getNumber() - 1); the number does not go below 0.
    virtual void decrementNumber();
    // The digits in use read as a decimal number; 0 without digits.
    virtual int32_t getNumber();
    // Adds 1 to the digits in place: nines turn to zeros and carry; a carry out of
    // the last digit appends a '1' while there is capacity, else the digits stay all '0'.
    virtual void incrementNumber();
    // The node's size from its text and digits: the widest line (digits widen the
    // last) by the number of lines times the line height. A node with a child takes
    // its first child's size instead; without a text or a font the size is kept.
    // Also recomputes textSum.
    virtual void measure();
    // Takes the buffer's characters as the digits, its last character as the least
    // significant digit, as many as the capacity holds.
    virtual void setDigits(const StringBuffer* buffer);
    // Stores n's decimal digits (at least one, at most digitCapacity). A negative n
    // is stored as 0; a node without digit storage keeps no digits.
    virtual void setNumber(int32_t n);
    // New storage for n digits (none in use); the width grows by n digit widths,
    // which reserves the room for the number when the node is laid out next.
    virtual void setDigitCapacity(int32_t n);
    // Reads the whole file (relative to the program folder) and sets it as wrapped
    // text; when it cannot be opened the text stays as it was, and one line on
    // stderr says why.
    virtual void loadText(const String* name);
    virtual void setFontAndText(Vfont* font, String* text);
    virtual void setText(String* text);
    // Breaks the buffer's lines at spaces (changing the buffer) so that each fits
    // the node's width as it is before the call, then sets it as the text. A word
    // wider than the width stays on one long line. Takes defaultFont when the node
    // has no font.
    virtual void setWrappedText(StringBuffer* buffer);
    virtual void setTextColour(uint32_t colour);
    virtual Ref<String> getText();

    void loadText(const char* name);

    Ref<Vfont> font;
    ByteArray digits;
    int32_t digitCount = 0;
    int32_t digitCapacity = 0;
    Ref<String> text;
    uint32_t textColour = 0; // its top byte is written with fully covered pixels
    int32_t textSum = 0;     // character codes of the text and the digits in use

private:
    // Digits digitCount-1 .. 0 can be read and written: the count never exceeds the storage.
    int32_t usableDigits() const;
    // How many digits can be stored: digitCapacity, but never more than the storage holds.
    int32_t digitRoom() const;
};
