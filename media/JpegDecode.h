#pragma once
#include <cstdint>

#include "media/Vpicture.h"

// What was wrong with a JPEG, in a few words: the first error or warning of
// libjpeg about the data, or the two sizes when the image's own size differs
// from the picture's. Empty when the JPEG was sound.
struct JpegProblem {
    char text[256] = {};
};

// The most pixels one byte of baseline JPEG data can describe: every 8 x 8 block
// of the fullest component takes at least two Huffman codes (its DC difference
// and the end of its block) of at least one bit each.
inline constexpr int32_t kJpegPixelsPerByte = 256;

// Decodes the baseline JPEG in data[0..length) into the picture's pixels as
// 0xFF000000 | 0xRRGGBB, row by row; the picture's width, height and pixel array
// must already be set. The decoder never reads past `length`: data that ends
// early reads as the end-of-image marker.
//
// When the image's own size differs from the picture's, the line
// "jpegDecode width height mismatch" goes to standard output and the part both
// share is decoded. When libjpeg cannot decode the data at all, or the image
// claims more pixels than `length` bytes can hold, every pixel is left 0 and the
// result is false. libjpeg itself writes nothing: what it found wrong goes to
// *problem (when given), for the caller to report. When libjpeg runs out of
// memory the pixels are left 0 too, and no problem is noted (the data is not at fault).
bool decodeJpeg(const uint8_t* data, int32_t length, Vpicture* picture, JpegProblem* problem = nullptr);
