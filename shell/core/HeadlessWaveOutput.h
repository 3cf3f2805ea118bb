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
// Completions are noticed whenever the output is asked for its position or
// given a buffer, and reported through the callback on the calling thread.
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

    // Stops playing and completes the WAV file now (its header gets the final
    // sizes); nothing more is captured afterwards. The destructor does it too.
    void finishCapture();

    // Whether open should fail (tests of a missing device).
    bool refuseOpen = false;
    // Buffers written since the output was made.
    int32_t buffersWritten = 0;

private:
    struct Queued {
        WaveBuffer* buffer;
        uint64_t start; // sample, on the output's timeline, at which it starts playing
    };
    // Samples since the output was first opened: one timeline across reopenings.
    uint64_t now() const;
    // Finishes every buffer whose end has passed, capturing and reporting it.
    void pump();
    void capture(const int16_t* samples, uint64_t count, uint64_t start);

    std::string m_capturePath;
    std::FILE* m_capture = nullptr;
    uint64_t m_captured = 0; // timeline samples written to the capture so far
    DoneCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_open = false;
    bool m_everOpened = false;
    bool m_pumping = false;
    uint32_t m_epochTick = 0;
    uint64_t m_played = 0;   // samples of finished buffers since open
    uint64_t m_queueEnd = 0; // timeline sample where the queued sound ends
    std::deque<Queued> m_queue;
};
