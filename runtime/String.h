#pragma once
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/Ref.h"

// Immutable 8-bit text, zero-terminated.
//
// A String owns its text unless it is interned: interned Strings point at the
// literal's own static characters, are linked into the literal table through
// `next`, and live for the whole run.
class String : public Object {
public:
    // A String owning a fresh copy of the first `length` bytes of `chars`.
    static Ref<String> fromBytes(const char* chars, int32_t length);
    static Ref<String> fromCString(const char* chars);
    ~String() override;

    // True for the same object, or a non-null other with byte-equal text.
    bool equals(const String* other) const;
    int32_t length() const;

    char* text = nullptr;
    String* next = nullptr;
    bool interned = false;
};

// The one interned String whose text equals `literal` (created on first use,
// pointing at the literal's characters, which must outlive the program). The
// table holds one count of its own, so an interned String is never freed.
String* intern(const char* literal);

// String equality as String::equals; false when `a` is null.
bool equals(const String* a, const String* b);
inline bool equals(const Ref<String>& a, const Ref<String>& b) {
    return equals(a.get(), b.get());
}
