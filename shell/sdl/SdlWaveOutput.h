#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include <SDL.h>

#include "shell/core/WaveOutput.h"

// The wave output of the desktop: SDL audio opened at 8000 Hz, 16-bit mono (SDL
// converts to whatever the device plays). The audio callback takes the written
// buffers in order; when one is used up it is marked done and the completion
// callback runs, on SDL's audio thread, as the device's buffer-done message does.
class SdlWaveOutput : public WaveOutput {
public:
    SdlWaveOutput() = default;
    ~SdlWaveOutput() override;

    bool open(DoneCallback callback, void* user) override;
    bool write(WaveBuffer* buffer) override;
    uint32_t position() override;
    void reset() override;
    void close() override;

private:
    static void fill(void* self, Uint8* stream, int length);
    void fillStream(int16_t* out, int samples);

    SDL_AudioDeviceID m_device = 0;
    DoneCallback m_callback = nullptr;
    void* m_user = nullptr;
    std::mutex m_lock; // the queue, shared with the audio thread
    std::deque<WaveBuffer*> m_queue;
    int32_t m_offset = 0; // samples of the front buffer already played
    std::atomic<uint32_t> m_position{0};
};
