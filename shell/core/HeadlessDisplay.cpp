/*
 * Stands in for a real display by logging what it is asked to do and keeping an image of the
 * result. Paint requests go both to a bounded log and to m_screen, which the screen accessors read
 * back. The methods hold m_lock for their whole body; since std::mutex is not recursive, they must
 * not call one another.
 */
#include "shell/core/HeadlessDisplay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
    // Clipping comes first so that the log and the screen get the same rectangle.
    PresentedScreen::clip(width, height, x0, y0, x1, y1);
    if (m_paints.size() >= kRecordLimit) m_paints.pop_front();
    m_paints.push_back({x0, y0, x1, y1});
    // Stops at INT32_MAX, because signed overflow is undefined; the count goes on rising after the
    // log is full.
    if (m_paintCount < INT32_MAX) ++m_paintCount;
    m_screen.paint(pixels, width, height, x0, y0, x1, y1);
    return true;
}

void HeadlessDisplay::playWave(const char* name) {
    std::lock_guard lock(m_lock);
    if (m_waves.size() >= kRecordLimit) m_waves.pop_front();
    // A null name is logged as an empty string, so the request still shows up in the log.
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

// m_stopCount is left alone, so callers compare it with an earlier reading.
void HeadlessDisplay::clearRecords() {
    std::lock_guard lock(m_lock);
    m_paints.clear();
    m_waves.clear();
    m_paintCount = 0;
}

std::vector<uint32_t> HeadlessDisplay::screen() {
    std::lock_guard lock(m_lock);
    return m_screen.pixels();
}

int32_t HeadlessDisplay::screenWidth() {
    std::lock_guard lock(m_lock);
    return m_screen.width();
}

int32_t HeadlessDisplay::screenHeight() {
    std::lock_guard lock(m_lock);
    return m_screen.height();
}

uint64_t HeadlessDisplay::screenHash() {
    std::lock_guard lock(m_lock);
    return m_screen.hash();
}

bool HeadlessDisplay::writeScreenPng(const char* path) {
    std::lock_guard lock(m_lock);
    if (m_screen.pixels().empty()) return false;
    // The lock is held while the file is written, so a paint from another thread waits and cannot
    // change the image halfway.
    return writePng(path, m_screen.pixels().data(), m_screen.width(), m_screen.height(), m_screen.width());
}
