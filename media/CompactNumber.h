#pragma once
#include <cstdint>

// Reads one compact number, the counts and sizes of the picture archive and the
// fonts: big-endian groups of 7 bits, bit 7 of a byte set when another follows.
// next() gives the next byte (0..255), or a negative value at the end of the data.
// `complete` tells whether the number's last byte came: when the data ends first,
// the result is -1 if not even the first byte came, else the groups read so far.
template <class NextByte> int32_t readCompactNumber(NextByte&& next, bool& complete) {
    complete = false;
    int32_t b = next();
    if (b < 0) return -1;
    auto value = static_cast<uint32_t>(b & 0x7F);
    while (b >= 128) {
        b = next();
        if (b < 0) return static_cast<int32_t>(value);
        value = value << 7 | static_cast<uint32_t>(b & 0x7F);
    }
    complete = true;
    return static_cast<int32_t>(value);
}
