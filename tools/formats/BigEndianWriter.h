#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Appends big-endian numbers and length-prefixed strings to a byte vector, the way the game's
// buffered reader takes them apart: a 16-bit number is the high byte first, a 32-bit number
// the high 16 bits first, a string a 16-bit length followed by its bytes.
class BigEndianWriter {
public:
    explicit BigEndianWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void u8(uint32_t value) { m_out.push_back(uint8_t(value)); }
    // Writes the low 16 bits; signed and unsigned values share the same bytes.
    void u16(uint32_t value) {
        u8(value >> 8);
        u8(value);
    }
    void s16(int32_t value) { u16(uint32_t(value)); }
    void u32(uint32_t value) {
        u16(value >> 16);
        u16(value);
    }
    void s32(int32_t value) { u32(uint32_t(value)); }
    // The caller checks that text is at most 65535 bytes long; an empty text writes the
    // length 0, which readers take as "absent".
    void string(std::string_view text) {
        u16(uint32_t(text.size()));
        m_out.insert(m_out.end(), text.begin(), text.end());
    }

private:
    std::vector<uint8_t>& m_out;
};
