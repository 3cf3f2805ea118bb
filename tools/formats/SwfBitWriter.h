#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes the SWF byte and bit stream: bit fields most significant bit first, multi-byte
// integers little-endian. Every byte-level write first pads the bit field in progress with
// zero bits to the next byte, as SWF readers discard those bits before aligned reads.
class SwfBitWriter {
public:
    // UB(n): the low n bits of value (0 <= n <= 32).
    void writeBits(uint32_t value, int n);
    // SB(n): value in n-bit two's complement; the caller makes n wide enough (signedBitCount).
    void writeSignedBits(int32_t value, int n);
    // Pads the bit field in progress to a whole byte with zero bits.
    void align();

    void writeUI8(uint32_t value);
    void writeUI16(uint32_t value);
    void writeUI32(uint32_t value);
    void writeBytes(const std::vector<uint8_t>& bytes);

    // The bytes written so far, the bit field in progress padded to a whole byte.
    const std::vector<uint8_t>& bytes();
    size_t size() const { return m_bytes.size(); }

    // Bits an SB field needs to hold value (at least 1: SB(1) holds 0 and -1).
    static int signedBitCount(int32_t value);
    // Bits a UB field needs to hold value (0 for 0).
    static int unsignedBitCount(uint32_t value);

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_partial = 0; // bits of the byte in progress, in its low m_partialBits bits
    int m_partialBits = 0;
};
