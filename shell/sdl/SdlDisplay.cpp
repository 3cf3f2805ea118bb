/*
 * Passes painted rectangles from the game thread to the UI thread, and sounds to the mixer.
 * requestPaint lends its pixel pointer under the lock, pushes an SDL event and sleeps; takePaint
 * copies the rectangle, clears the pending flag and wakes it. releasePaints ends the exchange,
 * after which paint requests return without waiting.
 */
#include "shell/sdl/SdlDisplay.h"

#include <SDL.h>
#include <chrono>

uint32_t SdlDisplay::paintEventType() {
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

SdlDisplay::SdlDisplay(const char* deviceName, bool mute)
    : m_deviceName(intern(deviceName)), m_mute(mute), m_output(new SdlWaveOutput()),
      m_mixer(new SoundMixer(m_output.get())) {
    if (mute) m_mixer->disable();
}

SdlDisplay::~SdlDisplay() {
    // The mixer was given a raw pointer to the output, so it goes first.
    m_mixer.reset();
    m_output.reset();
}

bool SdlDisplay::requestPaint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0, int32_t y0,
                              int32_t x1, int32_t y1) {
    std::unique_lock lock(m_lock);
    if (m_keepScreen) m_screen.paint(pixels, width, height, x0, y0, x1, y1);
    // The product is taken in 64 bits so that a huge size cannot overflow and pass the check.
    if (m_closing || !pixels.data || static_cast<int64_t>(width) * height > pixels.length) return true;
    m_pixels = pixels.data;
    m_width = width;
    m_height = height;
    m_x0 = x0 < 0 ? 0 : x0;
    m_y0 = y0 < 0 ? 0 : y0;
    m_x1 = x1 > width ? width : x1;
    m_y1 = y1 > height ? height : y1;
    m_pending = true;
    SDL_Event event{};
    event.type = paintEventType();
    SDL_PushEvent(&event);
    // Waiting gives up the lock, which lets takePaint in; the predicate sees through spurious
    // wakeups.
    m_painted.wait_for(lock, std::chrono::milliseconds(500), [&] { return !m_pending; });
    // Whether painted or not, the UI thread must not read the pixels any more.
    m_pending = false;
    m_pixels = nullptr;
    return true;
}

bool SdlDisplay::takePaint(std::vector<uint32_t>& frame, int32_t& width, int32_t& height) {
    std::lock_guard lock(m_lock);
    // A paint event can arrive after its request has timed out; there is then nothing to copy.
    if (!m_pending || !m_pixels) return false;
    if (width != m_width || height != m_height || frame.size() != static_cast<size_t>(m_width) * m_height) {
        width = m_width;
        height = m_height;
        // Only the rectangle is copied below, so the rest of a new frame starts opaque black.
        frame.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    }
    for (int32_t y = m_y0; y < m_y1; ++y) {
        const int32_t* src = m_pixels + static_cast<size_t>(y) * m_width;
        uint32_t* dst = frame.data() + static_cast<size_t>(y) * m_width;
        for (int32_t x = m_x0; x < m_x1; ++x)
            dst[x] = 0xFF000000u | (static_cast<uint32_t>(src[x]) & 0xFFFFFFu);
    }
    m_pending = false;
    m_painted.notify_all();
    return true;
}

uint64_t SdlDisplay::screenHash() {
    std::lock_guard lock(m_lock);
    return m_screen.hash();
}

void SdlDisplay::releasePaints() {
    std::lock_guard lock(m_lock);
    m_closing = true;
    m_pending = false;
    m_painted.notify_all();
}

void SdlDisplay::playWave(const char* name) {
    if (!m_mute) m_mixer->playWave(name);
}

void SdlDisplay::stopSound() {
    m_mixer->stopSound();
}
