/*
 * Plays buffers by arithmetic alone: write gives a buffer its start on a sample timeline, and pump
 * later retires the buffers whose end the clock has passed. The methods that queue, measure, stop
 * or capture sound run pump before they act, so they work on an up-to-date queue. Heard samples go
 * through capture, which fills the gap before them with silence and passes them to writeSamples;
 * m_captured is thus both the count written and the place on the timeline the file has reached.
 * When a write fails, m_capture becomes null and playback goes on without it.
 */
#include "shell/core/HeadlessWaveOutput.h"

#include <cerrno>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {
constexpr uint64_t kSamplesPerMs = 8;
// The most samples the 32-bit sizes of a WAV header can count (about 74 hours).
constexpr uint64_t kMaxCaptureSamples = (0xFFFFFFFFull - 36) / 2;
// Silence is written from this block, so a long quiet stretch takes no memory.
const int16_t kSilence[2048] = {};

void putLittle(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

// Writes the canonical 44-byte header at the start of the file; false when that fails.
bool writeWavHeader(std::FILE* f, uint32_t dataBytes) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    // kMaxCaptureSamples keeps this sum within 32 bits.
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
    return std::fflush(f) == 0 && !std::ferror(f);
}
} // namespace

HeadlessWaveOutput::HeadlessWaveOutput(std::string capturePath)
    : m_capturePath(std::move(capturePath)), m_epochTick(platformTickCount()) {}

HeadlessWaveOutput::~HeadlessWaveOutput() {
    m_callback = nullptr; // whoever listened may be gone already
    reset();
    close();
    finishCapture();
}

uint64_t HeadlessWaveOutput::now() const {
    // 250 ms after construction this gives 250 * 8 = 2000.
    return static_cast<uint64_t>(platformTickCount() - m_epochTick) * kSamplesPerMs;
}

bool HeadlessWaveOutput::startCapture() {
    if (m_captureStarted || m_capturePath.empty()) return !m_captureFailed;
    // Set before the file is made, so a later open does not repeat a failed attempt.
    m_captureStarted = true;
    const char* why = nullptr;
    m_capture = createRegularFile(m_capturePath.c_str(), &why);
    if (!m_capture) {
        m_captureFailed = true;
        reportProblem("sound capture", m_capturePath.c_str(), why);
        return false;
    }
    // The zero size holds the place of the 44 bytes; finishCapture writes over them once the
    // length is known.
    if (!writeWavHeader(m_capture, 0)) {
        captureFailedNow();
        return false;
    }
    return true;
}

bool HeadlessWaveOutput::open(DoneCallback callback, void* user) {
    if (refuseOpen) return false;
    startCapture();
    m_callback = callback;
    m_user = user;
    m_open = true;
    m_played = 0;
    uint64_t t = now();
    if (m_queueEnd < t) m_queueEnd = t;
    return true;
}

void HeadlessWaveOutput::captureFailedNow() {
    // Taken before fclose, which may change errno.
    const int error = errno;
    if (m_capture) std::fclose(m_capture);
    m_capture = nullptr;
    m_captureFailed = true;
    reportProblem("sound capture", m_capturePath.c_str(), error ? systemReason(error) : "write failed");
}

void HeadlessWaveOutput::writeSamples(const int16_t* samples, uint64_t count) {
    if (!m_capture) return;
    // m_captured never passes the limit, because count is cut to what is left, so the subtraction
    // cannot wrap.
    if (count > kMaxCaptureSamples - m_captured) {
        count = kMaxCaptureSamples - m_captured;
        reportProblem("sound capture", m_capturePath.c_str(),
                      "longer than a WAV file can hold (74 hours); the rest is left out");
    }
    errno = 0;
    if (std::fwrite(samples, 2, static_cast<size_t>(count), m_capture) != count) {
        captureFailedNow();
        return;
    }
    m_captured += count;
}

void HeadlessWaveOutput::captureSilenceTo(uint64_t t) {
    // A failed write clears m_capture and a full file stops m_captured from growing; without both
    // tests the loop would not end.
    while (m_capture && m_captured < t && m_captured < kMaxCaptureSamples) {
        uint64_t n = t - m_captured;
        if (n > std::size(kSilence)) n = std::size(kSilence);
        writeSamples(kSilence, n);
    }
}

void HeadlessWaveOutput::capture(const int16_t* samples, uint64_t count, uint64_t start) {
    if (!m_capture || count == 0) return;
    captureSilenceTo(start);
    // With m_captured at 1200, a buffer of 800 samples starting at 1000 loses its first 200 and
    // adds 600.
    if (start < m_captured) { // never write the same stretch twice
        uint64_t skip = m_captured - start;
        if (skip >= count) return;
        samples += skip;
        count -= skip;
    }
    writeSamples(samples, count);
}

void HeadlessWaveOutput::captureHeard(const Queued& q, uint64_t t) {
    if (q.start >= t) return;
    uint64_t count = static_cast<uint64_t>(q.buffer->bytes / 2);
    // At t = 1300 a buffer that started at 1000 with 800 samples gives its first 300.
    capture(q.buffer->samples, t - q.start < count ? t - q.start : count, q.start);
}

void HeadlessWaveOutput::pump() {
    // A callback may call write or position, which pump again; the guard leaves all finishing to
    // the outer loop, in queue order.
    if (m_pumping) return;
    m_pumping = true;
    const uint64_t t = now();
    while (!m_queue.empty()) {
        Queued q = m_queue.front();
        uint64_t count = static_cast<uint64_t>(q.buffer->bytes / 2);
        if (q.start + count > t) break;
        m_queue.pop_front();
        // Capturing, counting and setting m_endedAt come before the callback, which may refill
        // this same buffer and queue it again.
        capture(q.buffer->samples, count, q.start);
        m_played += count;
        q.buffer->done.store(true);
        m_endedAt = q.start + count;
        if (m_callback) m_callback(m_user, q.buffer);
    }
    m_pumping = false;
}

void HeadlessWaveOutput::advance() {
    pump();
    uint64_t until = now();
    // What is queued is captured when it has played; up to its start it is quiet.
    if (!m_queue.empty() && m_queue.front().start < until) until = m_queue.front().start;
    captureSilenceTo(until);
}

bool HeadlessWaveOutput::write(WaveBuffer* buffer) {
    if (!m_open || buffer->bytes <= 0) return false;
    // Must run before the start is chosen, since refills queued by callbacks move m_queueEnd.
    pump();
    // A refill from a completion callback is queued as at the moment that buffer ended.
    uint64_t t = m_pumping ? m_endedAt : now();
    // At t = 2000, a queue ending at 2400 makes the buffer start at 2400; one that ended at 1600
    // makes it start at 2000, after a silence of 400.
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
    // With 1600 samples finished and the front buffer started 300 samples ago, the position is
    // 1900.
    if (!m_queue.empty() && m_queue.front().start < t) partial = t - m_queue.front().start;
    return static_cast<uint32_t>(m_played + partial);
}

void HeadlessWaveOutput::reset() {
    pump();
    uint64_t t = now();
    std::deque<Queued> stopped;
    // The queue is emptied and m_queueEnd set back before any callback runs, so a buffer queued by
    // a callback starts afresh and is not stopped by this loop.
    stopped.swap(m_queue);
    for (const Queued& q : stopped) {
        captureHeard(q, t); // what had started playing is heard up to now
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
    pump();
    const uint64_t t = now();
    // The buffers stay queued, so a later pump still completes them.
    for (const Queued& q : m_queue) captureHeard(q, t);
    captureSilenceTo(t);
    if (!m_capture) return; // the write failed, and was reported
    errno = 0;
    if (!writeWavHeader(m_capture, static_cast<uint32_t>(m_captured * 2))) {
        captureFailedNow();
        return;
    }
    std::FILE* file = m_capture;
    m_capture = nullptr;
    if (std::fclose(file) != 0) {
        m_captureFailed = true;
        reportProblem("sound capture", m_capturePath.c_str(), systemReason(errno));
    }
}
