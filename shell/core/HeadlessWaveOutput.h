#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "shell/core/WaveOutput.h"

// A wave output without a device: it plays buffers on the runtime clock (8
// samples a millisecond, so the virtual clock of headless runs drives it) and
// can write everything it played, silences included, to a WAV file.
//
// Its timeline starts when the output is made and runs on across closing and
// reopening; the capture covers that timeline from its start. Completions are
// noticed whenever the output is advanced, asked for its position or given a
// buffer, and reported through the callback on the calling thread as if at the
// moment the buffer ended: a refill the callback queues plays right after what
// was queued before, so a sound goes on without a gap however late the output
// is advanced.
class HeadlessWaveOutput : public WaveOutput {
public:
    // capturePath: the WAV file to write (empty for none). A file that cannot be
    // made for want of memory stops the program (fatalOutOfMemory).
    explicit HeadlessWaveOutput(std::string capturePath = {});
    ~HeadlessWaveOutput() override;

    bool open(DoneCallback callback, void* user) override;
    bool write(WaveBuffer* buffer) override;
    uint32_t position() override;
    void reset() override;
    void close() override;

    // Makes the capture file (a regular file only) and writes its header now, so
    // that a file that cannot be written is known before anything plays. On
    // failure the problem is reported (one line on stderr), nothing is captured
    // and false is returned. The first open does it when it was not done before;
    // true without a capture path, and on later calls that found no problem.
    bool startCapture();
    // Plays on to the present of the clock: finishes the buffers that have
    // ended (their callbacks may queue more) and writes the capture up to now,
    // silences included. Headless runs call it whenever virtual time passes.
    void advance();
    // Completes the WAV file now: what has started playing is captured up to
    // now, the rest of the time up to now as silence, and the header gets the
    // final sizes; nothing more is captured afterwards. The destructor does it too.
    void finishCapture();
    // Whether writing the capture failed (reported once; the capture stopped there).
    bool captureFailed() const { return m_captureFailed; }

    // Whether open should fail (tests of a missing device).
    bool refuseOpen = false;
    // Buffers written since the output was made.
    int32_t buffersWritten = 0;

private:
    struct Queued {
        WaveBuffer* buffer;
        uint64_t start; // sample, on the output's timeline, at which it starts playing
    };
    // Samples since the output was made.
    uint64_t now() const;
    // Finishes every buffer whose end has passed, capturing and reporting it.
    void pump();
    // Captures the part of `q` played by timeline sample t.
    void captureHeard(const Queued& q, uint64_t t);
    void capture(const int16_t* samples, uint64_t count, uint64_t start);
    // Writes silence up to timeline sample t, a small block at a time.
    void captureSilenceTo(uint64_t t);
    void writeSamples(const int16_t* samples, uint64_t count);
    // Reports a failed write once and stops the capture.
    void captureFailedNow();

    std::string m_capturePath;
    std::FILE* m_capture = nullptr;
    bool m_captureStarted = false;
    bool m_captureFailed = false;
    uint64_t m_captured = 0; // timeline samples written to the capture so far
    DoneCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_open = false;
    bool m_pumping = false;
    uint64_t m_endedAt = 0; // while pumping: the end of the buffer being reported
    uint32_t m_epochTick = 0;
    uint64_t m_played = 0;   // samples of finished buffers since open
    uint64_t m_queueEnd = 0; // timeline sample where the queued sound ends
    std::deque<Queued> m_queue;
};
