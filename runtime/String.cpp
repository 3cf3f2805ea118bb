/*
 * Makes two kinds of String: heap copies that own their text, and shared ones for literals, kept
 * in a linked list that intern searches before adding to it. The interned flag tells the
 * destructor which text it may free.
 */
#include "runtime/String.h"

#include <cstdlib>
#include <cstring>

namespace {
String* g_literalTable = nullptr;
}

Ref<String> String::fromBytes(const char* chars, int32_t length) {
    Ref<String> s(new String());
    // The extra zeroed byte is the terminator, so the copy below need not write one.
    s->text = static_cast<char*>(allocZeroed(static_cast<uint32_t>(length) + 1));
    if (!s->text) fatalOutOfMemory(static_cast<uint64_t>(length) + 1);
    if (length > 0) std::memcpy(s->text, chars, static_cast<size_t>(length));
    return s;
}

Ref<String> String::fromCString(const char* chars) {
    return fromBytes(chars, static_cast<int32_t>(std::strlen(chars)));
}

String::~String() {
    if (!interned) std::free(text);
    text = nullptr;
}

bool String::equals(const String* other) const {
    if (other == this) return true;
    if (!other) return false;
    return std::strcmp(text, other->text) == 0;
}

int32_t String::length() const {
    // Counted afresh on each call; a zero byte inside the text ends the count.
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

bool equals(const String* a, const String* b) {
    return a && a->equals(b);
}

String* intern(const char* literal) {
    for (String* s = g_literalTable; s; s = s->next)
        if (std::strcmp(s->text, literal) == 0) return s;
    auto* s = new String();
    s->retain(); // the table's own count, never given back
    s->text = const_cast<char*>(literal);
    // Keeps the destructor from freeing the literal's static characters.
    s->interned = true;
    s->next = g_literalTable;
    g_literalTable = s;
    return s;
}
