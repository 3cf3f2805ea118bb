#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The compact number of the picture archive and the fonts: big-endian groups of
// 7 bits, bit 7 of a byte set when another byte follows; 1 to 5 bytes for 32 bits.

// Appends value in its shortest form.
void appendCompactNumber(std::vector<uint8_t>& out, uint32_t value);

// Byte count of value's shortest form (1 to 5).
int compactNumberLength(uint32_t value);

// Reads one number at pos, advancing pos. Returns false (pos unchanged) when the
// bytes end before a final byte or the number takes more than 5 bytes.
bool readCompactNumber(const uint8_t* data, size_t size, size_t& pos, uint32_t& value);
