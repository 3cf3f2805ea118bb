#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/CountedArray.h"
#include "runtime/Object.h"
#include "runtime/String.h"

// A file opened for reading in byte mode, through which every reader takes bytes.
// Destroying the stream does not close its file: users close it explicitly.
class InputStream : public Object {
public:
    // Opens `name` (relative to the program folder); true when it succeeded.
    bool open(const char* name);
    bool open(const String* name) { return name && open(name->text); }
    // Reads up to n bytes into bytes[offset..]; the number read, or -1 when
    // nothing could be read or no file is open. Never writes past the array.
    int32_t read(ByteArray bytes, int32_t offset, int32_t n);
    // The next byte (0..255), or -1 at the end or when no file is open.
    int32_t readByte();
    void close();
    bool isOpen() const { return file != nullptr; }

    std::FILE* file = nullptr;
};

// A new stream with `name` open, or null when the file cannot be opened.
Ref<InputStream> openStream(const char* name);
inline Ref<InputStream> openStream(const String* name) {
    return name ? openStream(name->text) : nullptr;
}
