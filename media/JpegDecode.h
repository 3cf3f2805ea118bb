#pragma once
#include <cstdint>

#include "media/Vpicture.h"

// Decodes the baseline JPEG in data[0..length) into the picture's pixels as
// 0xFF000000 | 0xRRGGBB, row by row; the picture's width, height and pixel array
// must already be set. The decoder never reads past `length`: data that ends
// early reads as the end-of-image marker.
//
// When the image's own size differs from the picture's, the line
// "jpegDecode width height mismatch" goes to standard output and the part both
// share is decoded. When libjpeg cannot decode the data at all, one line goes to
// stderr and every pixel is left 0; the result is then false. When libjpeg runs
// out of memory the pixels are left 0 too, without the line.
bool decodeJpeg(const uint8_t* data, int32_t length, Vpicture* picture);
