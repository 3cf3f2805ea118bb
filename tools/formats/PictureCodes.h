#pragma once
#include <cstdint>
#include <vector>

#include "tools/formats/RgbaImage.h"

// The two transparency encodings of the picture archive, and the quantisation
// they share. A decoded picture pixel holds a blend mode 0-7: 0 transparent,
// m = 1-6 covering m/8 of the background, 7 opaque.

// The blend mode nearest to an 8-bit alpha among the coverages 0, 1/8 ... 6/8 and 1
// (there is no 7/8: alphas from 7/8 on are opaque, those just below go to 6/8).
int blendModeOfAlpha(uint8_t alpha);

// The alpha an encoded blend mode stands for: round(m × 255 / 8), 255 for mode 7.
uint8_t alphaOfBlendMode(int mode);

// Alpha run codes of the image's alpha channel, row-major over all pixels: one
// byte per run of equal blend mode, run length (1-32, 32 written as 0) in bits 3-7,
// mode in bits 0-2. The codes cover exactly width x height pixels.
std::vector<uint8_t> encodeAlphaRuns(const RgbaImage& image);

// The 15-bit colour (red bits 10-14, green 5-9, blue 0-4) nearest to an RGB colour;
// a decoder expands each field by shifting it to the top of its byte.
uint16_t rgb15OfColour(uint8_t red, uint8_t green, uint8_t blue);

// What the raw encoder could not store exactly.
struct RawPictureReport {
    // Opaque pixels right after a transparent run that had to become 3/4-covered
    // (see encodeRawPicture).
    int softenedPixels = 0;
};

// Raw picture codes (colours from a 106-entry ring, transparent runs, explicit
// pixels with a blend level), ending with the code 134. Colours are quantised to
// 15 bits and alphas to blend modes. Opaque pixels, transparent pixels and pixels
// of modes 1, 2, 4 and 6 decode exactly to the quantised colour times m/8; modes 3
// and 5, which the decoder scales by 1/2 and 3/4, are stored pre-compensated and
// land within a few steps of 3/8 and 5/8. A transparent run always ends on one
// explicit pixel: the run's own last pixel when the run is at least 2 long and the
// blend level can be 0 there (it is 0, or a long-run code resets it); otherwise
// the opaque pixel after the run is stored at 3/4 coverage and counted in report.
std::vector<uint8_t> encodeRawPicture(const RgbaImage& image, RawPictureReport* report = nullptr);
