#pragma once
#include <cstdint>
#include <vector>

#include "runtime/CountedArray.h"

// The picture a player sees: every rectangle the game presents, copied into an
// image of the frame's size (a new size starts a black image). The headless
// display keeps one as its screen, and the window one for its frame hashes.
class PresentedScreen {
public:
    // Copies the rectangle [x0, x1) x [y0, y1) (clipped to the frame) of `pixels`
    // (stride width) into the image, unless the pixels do not cover width x height
    // (then the image is left as it is).
    void paint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1);
    // Clips the rectangle to a width x height frame (negative sizes as 0).
    static void clip(int32_t& width, int32_t& height, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
    // The image, row-major, stride width(); empty before anything was shown.
    const std::vector<uint32_t>& pixels() const { return m_pixels; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // frameHash of the image.
    uint64_t hash() const;

private:
    std::vector<uint32_t> m_pixels;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The frame hash of a w x h image: 64-bit FNV-1a taken a 32-bit word at a step
// (hash = (hash ^ word) * prime, from FNV's start and with its prime) over its
// width, its height, then each pixel's colour bits (the pixel with its top byte
// masked off), row by row.
uint64_t frameHash(const uint32_t* pixels, int32_t w, int32_t h);
