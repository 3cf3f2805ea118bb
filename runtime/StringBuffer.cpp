/*
 * Builds text in one heap block that grow swaps for a larger one when an append does not fit.
 * Appends secure room first, then write and put a zero at the new length; capacity leaves that
 * zero out, so the block is capacity + 1 bytes. toString copies the text, so the buffer can be
 * cleared and reused afterwards.
 */
#include "runtime/StringBuffer.h"

#include <cstdlib>
#include <cstring>

StringBuffer::StringBuffer() : capacity(10) {
    buffer = static_cast<char*>(allocZeroed(11));
    if (!buffer) fatalOutOfMemory(11);
}

StringBuffer::~StringBuffer() {
    std::free(buffer);
    buffer = nullptr;
}

void StringBuffer::grow(int32_t newCapacity) {
    auto* bigger = static_cast<char*>(allocZeroed(static_cast<uint32_t>(newCapacity) + 1));
    if (!bigger) fatalOutOfMemory(static_cast<uint64_t>(newCapacity) + 1);
    // Copies the terminator too, and must come before the old block is freed.
    std::memcpy(bigger, buffer, static_cast<size_t>(length) + 1);
    std::free(buffer);
    buffer = bigger;
    capacity = newCapacity;
}

void StringBuffer::appendChar(char c) {
    // A full new buffer, length 10, grows to 21.
    if (capacity < length + 1) grow(length + 11);
    buffer[length++] = c;
    buffer[length] = 0;
}

void StringBuffer::appendInt(int32_t v) {
    char digits[32];
    int n = 0;
    // Work on the magnitude as unsigned so that the most negative value has one.
    uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    // Digits come out lowest first, so -305 collects 5, 0, 3 and is appended in reverse; testing
    // at the end gives 0 its one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0) appendChar('-');
    while (n > 0) appendChar(digits[--n]);
}

void StringBuffer::appendString(const String* s) {
    if (!s || !s->text) return;
    appendCString(s->text);
}

void StringBuffer::appendCString(const char* s) {
    auto n = static_cast<int32_t>(std::strlen(s));
    if (capacity < length + n) grow(length + n + 10);
    for (int32_t i = 0; i < n; ++i) appendChar(s[i]);
}

void StringBuffer::reserve(int32_t n) {
    if (n > 0 && capacity < length + n) grow(length + n + 10);
}

void StringBuffer::appendBytes(const char* bytes, int32_t n) {
    if (n <= 0) return;
    reserve(n);
    std::memcpy(buffer + length, bytes, static_cast<size_t>(n));
    length += n;
    buffer[length] = 0;
}

void StringBuffer::appendRepeated(char c, int32_t n) {
    if (n <= 0) return;
    reserve(n);
    std::memset(buffer + length, c, static_cast<size_t>(n));
    length += n;
    buffer[length] = 0;
}

Ref<String> StringBuffer::toString() const {
    return String::fromBytes(buffer, length);
}

void StringBuffer::clear() {
    // The block and its capacity stay for the next text.
    length = 0;
    buffer[0] = 0;
}
