#pragma once
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/Ref.h"
#include "runtime/String.h"

// Growable 8-bit text, always zero-terminated at `length`.
//
// A new buffer holds 10 characters. Growth follows one rule (capacity never
// shrinks): appendChar grows to length + 11 when full; appendString grows to
// length + n + 10 when n characters do not fit.
class StringBuffer : public Object {
public:
    StringBuffer();
    ~StringBuffer() override;

    void appendChar(char c);
    // Appends the signed decimal form of v: digits, with a leading '-' for negatives.
    void appendInt(int32_t v);
    void appendString(const String* s);
    void appendString(const Ref<String>& s) { appendString(s.get()); }
    void appendCString(const char* s);
    // Makes room for n more characters: grows as appendString does (to length + n
    // + 10) when they do not fit.
    void reserve(int32_t n);
    // Appends n bytes (zeros among them too), or n copies of c, growing as reserve does.
    void appendBytes(const char* bytes, int32_t n);
    void appendRepeated(char c, int32_t n);
    // A new String holding a copy of the text (empty text, never null, for an empty buffer).
    Ref<String> toString() const;
    void clear();

    const char* chars() const { return buffer; }

    int32_t capacity = 0;
    int32_t length = 0;
    char* buffer = nullptr;

private:
    void grow(int32_t newCapacity);
};
