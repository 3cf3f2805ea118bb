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
                            int32_t x1, int32_t y1, const ParallelFor& parallel) {
    clip(width, height, x0, y0, x1, y1);
    // A frame whose pixels do not cover its size (no store) shows nothing.
    if (!pixels.data || static_cast<int64_t>(pixels.length) < int64_t{width} * height) return;
    if (x0 >= x1 || y0 >= y1) return;
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
    }
    const auto copyRows = [&](int32_t from, int32_t to) {
        for (int32_t y = from; y < to; ++y) {
            size_t at = static_cast<size_t>(y) * m_width + x0;
            std::memcpy(m_pixels.data() + at, pixels.data + at, static_cast<size_t>(x1 - x0) * 4);
        }
    };
    // A large rectangle goes in bands of 32 KB or more (a column of a wipe, 20
    // pixels by a thousand rows, is a short copy a row: shared out too).
    constexpr int64_t kBandBytes = 32 * 1024;
    const int64_t bands = std::min<int64_t>(int64_t{x1 - x0} * (y1 - y0) * 4 / kBandBytes, y1 - y0);
    if (!parallel || bands <= 1) {
        copyRows(y0, y1);
        return;
    }
    const auto n = static_cast<int32_t>(std::min<int64_t>(bands, 16));
    parallel(n, [&](int32_t band) { copyRows(y0 + (y1 - y0) * band / n, y0 + (y1 - y0) * (band + 1) / n); });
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
