#pragma once
#include <atomic>
#include <cstdint>

// One buffer handed to a wave output: 16-bit mono samples at 8000 Hz.
struct WaveBuffer {
    int16_t* samples = nullptr;
    int32_t bytes = 0;            // bytes to play (a multiple of 2)
    std::atomic<bool> done{true}; // set by the output when it has finished with the buffer
    bool prepared = false;
};

// The wave-output device the mixer plays through (8000 samples a second,
// 16-bit mono). Buffers are played in the order written; when one is finished
// the output sets its done flag and then calls the completion callback, on a
// thread of its own choosing (the audio thread on a real device).
class WaveOutput {
public:
    using DoneCallback = void (*)(void* user, WaveBuffer* buffer);
    virtual ~WaveOutput() = default;

    // Opens the device; false when it cannot be opened.
    virtual bool open(DoneCallback callback, void* user) = 0;
    virtual void prepare(WaveBuffer* buffer) { buffer->prepared = true; }
    virtual void unprepare(WaveBuffer* buffer) { buffer->prepared = false; }
    // Queues a buffer; false when the device refuses it.
    virtual bool write(WaveBuffer* buffer) = 0;
    // Samples played since the device was opened.
    virtual uint32_t position() = 0;
    // Stops playing and marks every queued buffer done.
    virtual void reset() = 0;
    virtual void close() = 0;
};
