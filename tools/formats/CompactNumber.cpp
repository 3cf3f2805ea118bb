/*
 * Writes and reads numbers in 7-bit groups, highest first; 300 becomes 82 2C, as 300 = 2 * 128 +
 * 44.
 */
#include "tools/formats/CompactNumber.h"

int compactNumberLength(uint32_t value) {
    int length = 1;
    while (value >= 128) {
        value >>= 7;
        ++length;
    }
    return length;
}

void appendCompactNumber(std::vector<uint8_t>& out, uint32_t value) {
    for (int group = compactNumberLength(value) - 1; group > 0; --group)
        out.push_back(uint8_t(0x80 | ((value >> (7 * group)) & 0x7F)));
    out.push_back(uint8_t(value & 0x7F));
}

bool readCompactNumber(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    // Five groups carry 35 bits, so the sum is kept in 64 and a result over 32 bits is refused,
    // leaving pos and value alone.
    uint64_t result = 0;
    for (size_t i = pos, count = 0; i < size && count < 5; ++i, ++count) {
        result = (result << 7) | (data[i] & 0x7F);
        if (data[i] < 128) {
            if (result > 0xFFFFFFFFu) return false;
            value = uint32_t(result);
            pos = i + 1;
            return true;
        }
    }
    return false;
}
