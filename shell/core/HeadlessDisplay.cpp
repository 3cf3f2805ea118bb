#include "shell/core/HeadlessDisplay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "shell/core/PngWriter.h"

HeadlessDisplay::HeadlessDisplay() : m_deviceName(intern("PocketPC")) {}

String* HeadlessDisplay::deviceName() {
    std::lock_guard lock(m_lock);
    return m_deviceName;
}

void HeadlessDisplay::setDeviceName(const char* name) {
    std::lock_guard lock(m_lock);
    m_deviceName = intern(name);
}

bool HeadlessDisplay::requestPaint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0,
                                   int32_t y0, int32_t x1, int32_t y1) {
    std::lock_guard lock(m_lock);
    width = std::max(width, 0);
    height = std::max(height, 0);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (m_paints.size() >= kRecordLimit) m_paints.pop_front();
    m_paints.push_back({x0, y0, x1, y1});
    if (m_paintCount < INT32_MAX) ++m_paintCount;
    // A frame whose pixels do not cover its size (no store) shows nothing.
    if (!pixels.data || static_cast<int64_t>(pixels.length) < int64_t{width} * height) return true;
    if (x0 >= x1 || y0 >= y1) return true;
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_screen.assign(static_cast<size_t>(m_width) * m_height, 0);
    }
    const auto copyRows = [&](int32_t from, int32_t to) {
        for (int32_t y = from; y < to; ++y) {
            size_t at = static_cast<size_t>(y) * m_width + x0;
            std::memcpy(m_screen.data() + at, pixels.data + at, static_cast<size_t>(x1 - x0) * 4);
        }
    };
    // A large rectangle goes in bands of a quarter megabyte or more.
    constexpr int64_t kBandBytes = 256 * 1024;
    const int64_t bands = std::min<int64_t>(int64_t{x1 - x0} * (y1 - y0) * 4 / kBandBytes, y1 - y0);
    if (!m_parallel || bands <= 1) {
        copyRows(y0, y1);
        return true;
    }
    const auto n = static_cast<int32_t>(std::min<int64_t>(bands, 16));
    m_parallel(n,
               [&](int32_t band) { copyRows(y0 + (y1 - y0) * band / n, y0 + (y1 - y0) * (band + 1) / n); });
    return true;
}

void HeadlessDisplay::setParallelFor(ParallelFor parallel) {
    std::lock_guard lock(m_lock);
    m_parallel = std::move(parallel);
}

void HeadlessDisplay::playWave(const char* name) {
    std::lock_guard lock(m_lock);
    if (m_waves.size() >= kRecordLimit) m_waves.pop_front();
    m_waves.emplace_back(name ? name : "");
}

void HeadlessDisplay::stopSound() {
    std::lock_guard lock(m_lock);
    ++m_stopCount;
}

int32_t HeadlessDisplay::paintCount() {
    std::lock_guard lock(m_lock);
    return m_paintCount;
}

std::vector<HeadlessDisplay::PaintRect> HeadlessDisplay::paints() {
    std::lock_guard lock(m_lock);
    return {m_paints.begin(), m_paints.end()};
}

std::vector<std::string> HeadlessDisplay::waves() {
    std::lock_guard lock(m_lock);
    return {m_waves.begin(), m_waves.end()};
}

int32_t HeadlessDisplay::stopCount() {
    std::lock_guard lock(m_lock);
    return m_stopCount;
}

void HeadlessDisplay::clearRecords() {
    std::lock_guard lock(m_lock);
    m_paints.clear();
    m_waves.clear();
    m_paintCount = 0;
}

std::vector<uint32_t> HeadlessDisplay::screen() {
    std::lock_guard lock(m_lock);
    return m_screen;
}

int32_t HeadlessDisplay::screenWidth() {
    std::lock_guard lock(m_lock);
    return m_width;
}

int32_t HeadlessDisplay::screenHeight() {
    std::lock_guard lock(m_lock);
    return m_height;
}

bool HeadlessDisplay::writeScreenPng(const char* path) {
    std::lock_guard lock(m_lock);
    if (m_screen.empty()) return false;
    return writePng(path, m_screen.data(), m_width, m_height, m_width);
}
