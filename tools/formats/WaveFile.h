#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The game's wave files: a canonical 44-byte RIFF header ("fmt " chunk of 16
// bytes, then "data" at once, nothing else), PCM, mono, 16-bit little-endian.
// The game reads only the bits per sample at byte 34 and the data length at byte
// 40, and always plays at 8000 samples per second.
constexpr int kWaveRate = 8000;
constexpr size_t kWaveHeaderSize = 44;

// The whole file for the samples.
std::vector<uint8_t> encodeWave(const std::vector<int16_t>& samples, int rate = kWaveRate);

// Writes encodeWave(samples) to path; false with a message when it cannot.
bool writeWave(const std::string& path, const std::vector<int16_t>& samples, std::string& error);
