#pragma once
#include <cstdint>

// Writes a frame as an 8-bit RGB PNG file at `path`: pixel (x, y) is
// pixels[y * stride + x], its colour 0xRRGGBB in the low 24 bits (the top byte,
// the frame's depth byte, is ignored). Returns false when the frame is empty or
// the file cannot be written completely; a failed write leaves no partial file.
// Memory that cannot be had (for libpng or the file) stops the program with
// fatalOutOfMemory: a frame asked for is never left out quietly.
bool writePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);
