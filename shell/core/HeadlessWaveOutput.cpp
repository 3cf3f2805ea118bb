#include "shell/core/HeadlessWaveOutput.h"

#include <cerrno>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/Files.h"

namespace {
void putLittle(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

void writeWavHeader(std::FILE* f, uint32_t dataBytes) {
    std::fseek(f, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, f);
    putLittle(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putLittle(f, 16, 4);    // format chunk size
    putLittle(f, 1, 2);     // PCM
    putLittle(f, 1, 2);     // mono
    putLittle(f, 8000, 4);  // samples a second
    putLittle(f, 16000, 4); // bytes a second
    putLittle(f, 2, 2);     // block alignment
    putLittle(f, 16, 2);    // bits a sample
    std::fwrite("data", 1, 4, f);
    putLittle(f, dataBytes, 4);
}
} // namespace

HeadlessWaveOutput::HeadlessWaveOutput(std::string capturePath) : m_capturePath(std::move(capturePath)) {}

HeadlessWaveOutput::~HeadlessWaveOutput() {
    m_callback = nullptr; // whoever listened may be gone already
    reset();
    close();
    finishCapture();
}

uint64_t HeadlessWaveOutput::now() const {
    return static_cast<uint64_t>(tickCount() - m_epochTick) * 8;
}

bool HeadlessWaveOutput::open(DoneCallback callback, void* user) {
    if (refuseOpen) return false;
    if (!m_everOpened) {
        m_everOpened = true;
        m_epochTick = tickCount();
        if (!m_capturePath.empty()) {
            m_capture = std::fopen(m_capturePath.c_str(), "wb");
            if (!m_capture) stopIfOutOfMemory(errno);
            if (m_capture) writeWavHeader(m_capture, 0);
        }
    }
    m_callback = callback;
    m_user = user;
    m_open = true;
    m_played = 0;
    uint64_t t = now();
    if (m_queueEnd < t) m_queueEnd = t;
    return true;
}

void HeadlessWaveOutput::capture(const int16_t* samples, uint64_t count, uint64_t start) {
    if (!m_capture || count == 0) return;
    if (start > m_captured) {
        std::vector<int16_t> silence(static_cast<size_t>(start - m_captured), 0);
        std::fwrite(silence.data(), 2, silence.size(), m_capture);
        m_captured = start;
    }
    if (start < m_captured) { // never write the same stretch twice
        uint64_t skip = m_captured - start;
        if (skip >= count) return;
        samples += skip;
        count -= skip;
    }
    std::fwrite(samples, 2, static_cast<size_t>(count), m_capture);
    m_captured += count;
}

void HeadlessWaveOutput::pump() {
    if (m_pumping) return;
    m_pumping = true;
    uint64_t t = now();
    while (!m_queue.empty()) {
        Queued q = m_queue.front();
        uint64_t count = static_cast<uint64_t>(q.buffer->bytes / 2);
        if (q.start + count > t) break;
        m_queue.pop_front();
        capture(q.buffer->samples, count, q.start);
        m_played += count;
        q.buffer->done.store(true);
        if (m_callback) m_callback(m_user, q.buffer);
    }
    m_pumping = false;
}

bool HeadlessWaveOutput::write(WaveBuffer* buffer) {
    if (!m_open) return false;
    pump();
    uint64_t t = now();
    uint64_t start = m_queueEnd > t ? m_queueEnd : t;
    m_queue.push_back({buffer, start});
    m_queueEnd = start + static_cast<uint64_t>(buffer->bytes / 2);
    ++buffersWritten;
    return true;
}

uint32_t HeadlessWaveOutput::position() {
    pump();
    uint64_t partial = 0;
    uint64_t t = now();
    if (!m_queue.empty() && m_queue.front().start < t) partial = t - m_queue.front().start;
    return static_cast<uint32_t>(m_played + partial);
}

void HeadlessWaveOutput::reset() {
    pump();
    uint64_t t = now();
    std::deque<Queued> stopped;
    stopped.swap(m_queue);
    for (const Queued& q : stopped) {
        // What had started playing is heard up to now.
        if (q.start < t) {
            uint64_t count = static_cast<uint64_t>(q.buffer->bytes / 2);
            uint64_t heard = t - q.start < count ? t - q.start : count;
            capture(q.buffer->samples, heard, q.start);
        }
        q.buffer->done.store(true);
    }
    m_queueEnd = t;
    for (const Queued& q : stopped)
        if (m_callback) m_callback(m_user, q.buffer);
}

void HeadlessWaveOutput::close() {
    if (!m_open) return;
    m_open = false;
    m_callback = nullptr;
}

void HeadlessWaveOutput::finishCapture() {
    if (!m_capture) return;
    writeWavHeader(m_capture, static_cast<uint32_t>(m_captured * 2));
    std::fclose(m_capture);
    m_capture = nullptr;
}
