#include "shell/core/PresentedScreen.h"

#include <algorithm>
#include <cstring>

#include "runtime/Fnv.h"

void PresentedScreen::clip(int32_t& width, int32_t& height, int32_t& x0, int32_t& y0, int32_t& x1,
                           int32_t& y1) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
}

void PresentedScreen::paint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0, int32_t y0,
                            int32_t x1, int32_t y1) {
    clip(width, height, x0, y0, x1, y1);
    // A frame whose pixels do not cover its size (no store) shows nothing.
    if (!pixels.data || static_cast<int64_t>(pixels.length) < int64_t{width} * height) return;
    if (x0 >= x1 || y0 >= y1) return;
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
    }
    for (int32_t y = y0; y < y1; ++y) {
        size_t at = static_cast<size_t>(y) * m_width + x0;
        std::memcpy(m_pixels.data() + at, pixels.data + at, static_cast<size_t>(x1 - x0) * 4);
    }
}

uint64_t PresentedScreen::hash() const {
    return frameHash(m_pixels.data(), m_width, m_height);
}

uint64_t frameHash(const uint32_t* pixels, int32_t w, int32_t h) {
    // FNV-1a taking a 32-bit word at a step: four times the speed of a byte at a step.
    uint64_t hash = (kFnvStart ^ static_cast<uint32_t>(w)) * kFnvPrime;
    hash = (hash ^ static_cast<uint32_t>(h)) * kFnvPrime;
    const size_t count = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ (pixels[i] & 0x00FFFFFFu)) * kFnvPrime;
    return hash;
}
