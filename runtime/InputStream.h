#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/CountedArray.h"
#include "runtime/Object.h"
#include "runtime/String.h"

// A file opened for reading in byte mode, through which every reader takes bytes.
// Destroying the stream does not close its file: users close it explicitly.
//
// Only regular files open (see openRegularFile), and a stream never gives more
// bytes than the file held when it was opened, so a file that grows, or one that
// reports no size but feeds data without end, cannot make a reader read on.
class InputStream : public Object {
public:
    // Opens `name` (relative to the program folder); true when it succeeded.
    // When it fails and whyNot is given, *whyNot says why in a few words.
    bool open(const char* name, const char** whyNot = nullptr);
    bool open(const String* name, const char** whyNot = nullptr) { return name && open(name->text, whyNot); }
    // Reads up to n bytes into bytes[offset..]; the number read, or -1 when
    // nothing could be read or no file is open. Never writes past the array.
    int32_t read(ByteArray bytes, int32_t offset, int32_t n);
    // Reads up to n bytes into out[0..n); the number read (0 at the end).
    int32_t read(void* out, int32_t n);
    // The next byte (0..255), or -1 at the end or when no file is open.
    int32_t readByte();
    // The bytes still to come (0 when no file is open); readers cap the lengths
    // a file claims by it.
    int64_t bytesLeft() const { return file ? m_left : 0; }
    void close();
    bool isOpen() const { return file != nullptr; }

    std::FILE* file = nullptr;

private:
    int64_t m_left = 0;
};

// A new stream with `name` open, or null when the file cannot be opened (then
// *whyNot, when given, says why).
Ref<InputStream> openStream(const char* name, const char** whyNot = nullptr);
inline Ref<InputStream> openStream(const String* name, const char** whyNot = nullptr) {
    return name ? openStream(name->text, whyNot) : nullptr;
}

// openStream for a data file the game needs: when it cannot be opened, one line
// on stderr names the file and says why (reportDataFile).
Ref<InputStream> openDataStream(const char* name);
