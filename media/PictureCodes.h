#pragma once
#include <cstdint>

// The two run-code formats of the picture archive, decoded into picture pixel words.

// How a picture's codes matched its pixels: sound codes describe every pixel
// exactly; damaged ones end before the last pixel or run on past it.
enum class CodesFit { Exact, EndedEarly, RanPast };

// The most pixels one byte of raw codes can describe: a long transparent run
// (134 and its byte) covers up to 47 pixels, and such runs may follow each other.
inline constexpr int32_t kRawPixelsPerByte = 24;

// Applies the alpha run codes codes[0..n) to pixels[0..count) in order. A code t
// covers t >> 3 pixels (0 meaning 32) with blend mode t & 7: mode 0 makes the
// pixel transparent, 7 keeps its colour opaque, 1-6 multiply the colour by m/8;
// each pixel gets the number of pixels left in its run as its run count. Codes
// past the last pixel are ignored (RanPast); codes that stop short of it leave
// the rest unchanged (EndedEarly).
CodesFit applyAlphaCodes(uint32_t* pixels, int32_t count, const uint8_t* codes, int32_t n);

// Decodes the raw picture codes data[0..n) into pixels[0..count) (which start at
// 0), with a 106-colour ring of recent colours. The codes end at a final 134;
// data that ends early or would run past the last pixel ends the picture there,
// with every pixel written so far given its run count. Exact when the final 134
// came as the last byte right after the last pixel.
CodesFit decodeRawCodes(uint32_t* pixels, int32_t count, const uint8_t* data, int32_t n);
