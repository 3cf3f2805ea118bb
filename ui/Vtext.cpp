/*
 * Lays out, measures and draws a text node with an optional counter after the text. Setting the
 * text or changing the digits ends in measure, which renews the size and textSum; layoutChecksum
 * then mixes in textSum so that the change shows. Digits are stored lowest first, so drawing,
 * measuring and reading them run from the highest index down. draw and measure advance by the same
 * character widths and tab stops and must stay in step, or the text would not fit its measured
 * size.
 */
#include "ui/Vtext.h"

#include "runtime/InputStream.h"

Ref<Vfont> defaultFont;
uint32_t defaultTextColour = 0xFFFFFFFF;

namespace {
inline int32_t charCode(char c) {
    // Whether plain char is signed depends on the platform; the cast makes byte 0xE9 the code -23
    // everywhere.
    return static_cast<signed char>(c);
}

// Text metrics in fixed units; like the rest of the game's arithmetic they wrap.
inline fixed pixelsToFixed(int32_t v) {
    // One pixel is 0x8000 units, so 3 pixels are 98304, and a shift right by 15 goes back to
    // pixels.
    return wrapMul(v, 0x8000);
}
} // namespace

// The defaults are copied at construction, so a later change of them does not recolour existing
// nodes.
Vtext::Vtext() : font(defaultFont), textColour(defaultTextColour) {}

Vtext::Vtext(String* s) : Vtext() {
    setText(s);
}

Vtext::Vtext(Vfont* f, String* s) : font(f), textColour(defaultTextColour) {
    setText(s);
}

// The fields are public and can disagree, so the smaller one counts: a digitCount of 5 over 3
// bytes of storage gives 3.
int32_t Vtext::usableDigits() const {
    int32_t n = digitCount < digits.length ? digitCount : digits.length;
    return digits.data && n > 0 ? n : 0;
}

int32_t Vtext::digitRoom() const {
    if (!digits.data) return 0;
    return digitCapacity < digits.length ? digitCapacity : digits.length;
}

int32_t Vtext::layoutChecksum(fixed x, fixed y, fixed scale) {
    return wrapAdd(wrapAdd(Vsprite::layoutChecksum(x, y, scale), textSum), static_cast<int32_t>(textColour));
}

void Vtext::draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
    fixed alpha = m_parent ? fmul(m_opacity, m_parent->m_opacity) : m_opacity;
    fillRect(target, w, h, x0, y0, x1, y1, m_fillColour, static_cast<int32_t>(m_fillColour >> 24));
    if (font) {
        const auto colour = static_cast<int32_t>(textColour);
        fixed x = m_leftFixed;
        fixed y = m_topFixed;
        const fixed lineStep = pixelsToFixed(font->height);
        // With a line height of 12 and y0 = 20 this is 8 pixels; a line starting at 8 ends exactly
        // at 20, and the strict comparison below leaves it out.
        const fixed visibleFrom = wrapAdd(pixelsToFixed(y0), -lineStep); // lines ending above y0 are skipped
        if (text && text->text) {
            for (const char* p = text->text; *p; ++p) {
                int32_t c = charCode(*p);
                if (c == '\n') {
                    x = m_leftFixed;
                    y = wrapAdd(y, lineStep);
                    // The remaining lines lie lower still. The digits then start from this y, also
                    // below the rectangle.
                    if (y1 < (y >> 15)) break;
                } else if (c == '\t') {
                    // The tab stop depends on the distance from the line's start, not on the
                    // screen position, to match measure.
                    x = wrapAdd(x, pixelsToFixed(font->tabAdvance(wrapAdd(x, -m_leftFixed) >> 15)));
                } else {
                    int32_t cw = font->charWidth(c);
                    int32_t left = x >> 15;
                    if (cw != 0 && c != ' ' && left < x1 && wrapAdd(left, cw) > x0 && y > visibleFrom)
                        font->drawChar(c, target, w, h, x0, y0, x1, y1, x, y, colour, alpha);
                    // Spaces and skipped characters advance the pen too, so what follows keeps its
                    // place.
                    x = wrapAdd(x, pixelsToFixed(cw));
                }
            }
        }
        for (int32_t i = usableDigits() - 1; i >= 0; --i) {
            int32_t c = charCode(static_cast<char>(digits[i]));
            int32_t cw = font->charWidth(c);
            if (cw != 0 && c != ' ') font->drawChar(c, target, w, h, x0, y0, x1, y1, x, y, colour, m_opacity);
            x = wrapAdd(x, pixelsToFixed(cw));
        }
    }
    // A text node that holds other nodes shows them over its text, as any node does.
    if (m_firstChild) drawChildren(target, w, h, x0, y0, x1, y1);
}

void Vtext::measure() {
    if (m_firstChild) {
        m_width = m_firstChild->m_width;
        m_height = m_firstChild->m_height;
        return;
    }
    int32_t sum = 0;
    const int32_t used = usableDigits();
    // Without a text or font the digits still go into textSum, but the size is left alone.
    const bool sized = text && text->text && font;
    int32_t widest = 0, line = 0, height = sized ? font->height : 0;
    if (sized) {
        for (const char* p = text->text; *p; ++p) {
            int32_t c = charCode(*p);
            sum = wrapAdd(sum, c);
            if (c == '\n') {
                if (line > widest) widest = line;
                line = 0;
                height = wrapAdd(height, font->height);
            } else if (c == '\t') {
                line = wrapAdd(line, font->tabAdvance(line));
            } else {
                line = wrapAdd(line, font->charWidth(c));
            }
        }
    }
    // line still holds the last line's width. With characters 6 wide, "ab", a line break, "c" and
    // two digits make lines of 12 and 18, so the width is 18.
    for (int32_t i = used - 1; i >= 0; --i) {
        int32_t c = charCode(static_cast<char>(digits[i]));
        sum = wrapAdd(sum, c);
        if (sized) line = wrapAdd(line, font->charWidth(c));
    }
    textSum = sum;
    if (sized) {
        m_width = line > widest ? line : widest;
        m_height = height;
    }
}

int32_t Vtext::getNumber() {
    uint32_t n = 0;
    // Digits stored as '5', '2', '1' build up 1, 12, 125. Unsigned arithmetic lets too long a
    // number wrap.
    for (int32_t i = usableDigits() - 1; i >= 0; --i) n = n * 10u + static_cast<uint32_t>(digits[i] - '0');
    return static_cast<int32_t>(n);
}

void Vtext::decrementNumber() {
    // setNumber writes the digits anew, so 100 becomes 99 with one digit fewer.
    setNumber(wrapAdd(getNumber(), -1));
}

// Stored '9', '9', '1' (199) becomes '0', '0', '2'. With no digits in use the loop does nothing
// and the carry step stores a '1', if there is room.
void Vtext::incrementNumber() {
    const int32_t used = usableDigits();
    int32_t i = 0;
    for (; i < used; ++i) {
        if (digits[i] < '9') {
            digits[i] = static_cast<uint8_t>(digits[i] + 1);
            break;
        }
        digits[i] = '0';
    }
    if (i == used && used < digitRoom()) {
        digits[used] = '1'; // the carry out of the last digit: a new '0' counted up once
        digitCount = used + 1;
    }
    measure();
}

void Vtext::setDigits(const StringBuffer* buffer) {
    digitCount = 0;
    if (buffer) {
        const int32_t room = digitRoom();
        // Runs from the buffer's end, so when room is short the leading characters are lost: "350"
        // with room for 2 keeps "50".
        for (int32_t i = buffer->length - 1; i >= 0 && digitCount < room; --i)
            digits[digitCount++] = static_cast<uint8_t>(buffer->buffer[i]);
    }
    measure();
}

void Vtext::setNumber(int32_t n) {
    digitCount = 0;
    const int32_t room = digitRoom();
    uint32_t v = n < 0 ? 0u : static_cast<uint32_t>(n);
    // The test for zero comes after the store, so 0 still yields one '0'. With room for 3, 1234
    // keeps its low digits, 234.
    while (digitCount < room) {
        digits[digitCount++] = static_cast<uint8_t>('0' + v % 10u);
        v /= 10u;
        if (v == 0) break;
    }
    measure();
}

void Vtext::setDigitCapacity(int32_t n) {
    if (n < 0) n = 0;
    digits = ByteArray::create(n);
    digitCapacity = n;
    digitCount = 0;
    // Adds to the present width, so the text should be set first; a later measure of a node with
    // text and font puts the real width in its place.
    if (font) m_width = wrapAdd(m_width, wrapMul(n, font->charWidth('0')));
}

void Vtext::loadText(const String* name) {
    if (name && name->text) loadText(name->text);
}

void Vtext::loadText(const char* name) {
    Ref<InputStream> stream = openDataStream(name);
    if (!stream) return;
    // The whole file at once, so that the buffer grows once however long the file
    // is (growing it a character at a time costs the square of the length). A
    // text is never shown past a NUL byte, so the buffer ends there.
    int64_t size = stream->bytesLeft();
    // One byte more than the file for the closing NUL, capped so that the sum fits 32 bits. The
    // loop below never reads into that last byte.
    ByteArray bytes = ByteArray::create(static_cast<int32_t>(size < 0x7FFFFFFE ? size + 1 : 0x7FFFFFFE));
    int32_t got = 0;
    while (got < bytes.length - 1) {
        // A read may deliver less than asked for, hence the loop until the end or a full buffer.
        int32_t n = stream->read(bytes, got, bytes.length - 1 - got);
        if (n <= 0) break;
        got += n;
    }
    stream->close();
    if (!bytes.data) return;
    Ref<StringBuffer> buffer(new StringBuffer());
    buffer->appendCString(reinterpret_cast<const char*>(bytes.data));
    setWrappedText(buffer.get());
}

void Vtext::setFontAndText(Vfont* f, String* s) {
    // The font goes first, because setText measures with it.
    font = f;
    setText(s);
}

void Vtext::setText(String* s) {
    text = s;
    measure();
}

void Vtext::setWrappedText(StringBuffer* buffer) {
    if (!buffer) return;
    if (!font) font = defaultFont;
    if (font) {
        // setText overwrites m_width through measure, so a second call wraps to the width the
        // first one produced.
        const int32_t limit = m_width;
        int32_t line = 0, spaceAt = -1, upToSpace = 0;
        for (int32_t i = 0; i < buffer->length; ++i) {
            int32_t c = charCode(buffer->buffer[i]);
            if (c == '\n') {
                line = 0;
                spaceAt = -1;
                upToSpace = 0;
                continue;
            }
            line = wrapAdd(line, font->charWidth(c));
            if (c == ' ') {
                spaceAt = i;
                upToSpace = line;
            }
            if (line > limit) {
                // What follows the last space moves to the new line. With characters 6 wide and a
                // limit of 30, "abc defg" overflows at 'e' (36); the width up to the space is 24,
                // so 12 remains for "de". Without a space nothing is subtracted, and an overlong
                // word breaks at the next space.
                line = wrapAdd(line, -upToSpace);
                if (spaceAt >= 0) buffer->buffer[spaceAt] = '\n';
                spaceAt = -1;
                upToSpace = 0;
            }
        }
    }
    Ref<String> s = buffer->toString();
    setText(s.get());
}

void Vtext::setTextColour(uint32_t colour) {
    textColour = colour;
}

Ref<String> Vtext::getText() {
    return text;
}
