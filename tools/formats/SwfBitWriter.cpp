/*
 * Collects bits in m_partial and moves them to m_bytes once eight are there, so byte-level writes
 * must align first or they would overtake the pending bits.
 */
#include "tools/formats/SwfBitWriter.h"

void SwfBitWriter::writeBits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
        m_partial = (m_partial << 1) | ((value >> i) & 1);
        if (++m_partialBits == 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_partial));
            m_partial = 0;
            m_partialBits = 0;
        }
    }
}

void SwfBitWriter::writeSignedBits(int32_t value, int n) {
    writeBits(static_cast<uint32_t>(value), n);
}

void SwfBitWriter::align() {
    if (m_partialBits > 0) writeBits(0, 8 - m_partialBits);
}

void SwfBitWriter::writeUI8(uint32_t value) {
    align();
    m_bytes.push_back(static_cast<uint8_t>(value));
}

void SwfBitWriter::writeUI16(uint32_t value) {
    writeUI8(value & 0xFF);
    writeUI8((value >> 8) & 0xFF);
}

void SwfBitWriter::writeUI32(uint32_t value) {
    writeUI16(value & 0xFFFF);
    writeUI16(value >> 16);
}

void SwfBitWriter::writeBytes(const std::vector<uint8_t>& bytes) {
    align();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// Not const, because it pads the pending bits: a writeBits after this call starts on a new byte.
// The reference is to the live buffer, so later writes show through it.
const std::vector<uint8_t>& SwfBitWriter::bytes() {
    align();
    return m_bytes;
}

// The extra bit is the sign: 5 needs 3 + 1 = 4 bits, and -8 folds to 7, which also needs 4.
int SwfBitWriter::signedBitCount(int32_t value) {
    // A value v fits n bits when -2^(n-1) <= v < 2^(n-1); ~v folds negatives onto the same test.
    uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return unsignedBitCount(magnitude) + 1;
}

int SwfBitWriter::unsignedBitCount(uint32_t value) {
    int n = 0;
    while (value != 0) {
        ++n;
        value >>= 1;
    }
    return n;
}
