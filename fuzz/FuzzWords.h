#pragma once
// A fuzz input read as a stream of little-endian 32-bit words, for the targets that
// build their test cases from numbers rather than from a file format.
#include <cstddef>
#include <cstdint>

struct FuzzWords {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    // The next word; past the input's end every word is 0.
    int32_t next() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i, ++at) w |= static_cast<uint32_t>(at < size ? data[at] : 0) << (8 * i);
        return static_cast<int32_t>(w);
    }
    // A value in [lo, hi] (lo <= hi).
    int32_t pick(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(static_cast<uint32_t>(next()) % static_cast<uint32_t>(hi - lo + 1));
    }
};
