#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/RgbaImage.h"

// JPEG pictures of the picture archive. Every JPEG entry shares the first
// kSharedJpegHeaderSize bytes of entry 0: the standard three-component baseline
// layout (SOI, JFIF APP0, two DQT, SOF0, the four standard DHT, SOS) ending exactly
// where the entropy-coded data begins. Only the frame size differs between pictures.

inline constexpr size_t kSharedJpegHeaderSize = 623;
inline constexpr size_t kSofHeightOffset = 163; // big-endian height, then width at 165
inline constexpr size_t kSofWidthOffset = 165;
inline constexpr int kArchiveJpegQuality = 85;

// Encodes the RGB of image (alpha ignored) as a baseline JPEG with libjpeg:
// quality `quality`, 4:2:0 sampling, standard Huffman tables, JFIF marker, no
// restart markers. Returns false with a message on a libjpeg error.
bool encodeArchiveJpeg(const RgbaImage& image, int quality, std::vector<uint8_t>& jpeg, std::string& error);

// Checks that jpeg has the shared header layout for a width x height picture:
// every segment at its fixed offset with its fixed length, 8-bit tables, three
// components, the standard Huffman code lengths, a single baseline scan starting
// at byte 623, and nothing after the scan but the end-of-image marker.
// Returns false and says what is wrong in error.
bool checkArchiveJpegLayout(const std::vector<uint8_t>& jpeg, int width, int height, std::string& error);

// True when the first kSharedJpegHeaderSize bytes of a and b agree everywhere but
// in the four frame-size bytes. Both must hold at least that many bytes.
bool sameSharedJpegHeader(const uint8_t* a, const uint8_t* b);
