#include "shell/sdl/SdlWaveOutput.h"

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "runtime/Diagnostics.h"

namespace {

// ALSA writes its own lines to stderr when it finds no sound card, before SDL
// gives up on it and says why itself. Its error handler is set to one that says
// nothing, so a machine without sound plays silently with one line of ours.
void quietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return; // SDL will not use ALSA either
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(quietAlsaHandler);
    // The library stays open: SDL opens the same one, with the handler set.
}

} // namespace

SdlWaveOutput::~SdlWaveOutput() {
    close();
}

bool SdlWaveOutput::open(DoneCallback callback, void* user) {
    if (m_device) return true;
    silenceAlsa();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reportProblem("no sound", nullptr, (std::string(SDL_GetError()) + "; playing without sound").c_str());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 8000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256;
    want.callback = &SdlWaveOutput::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!m_device) {
        reportProblem("no sound device", nullptr,
                      (std::string(SDL_GetError()) + "; playing without sound").c_str());
        return false;
    }
    m_callback = callback;
    m_user = user;
    m_position = 0;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

bool SdlWaveOutput::write(WaveBuffer* buffer) {
    if (!m_device) return false;
    std::lock_guard lock(m_lock);
    m_queue.push_back(buffer);
    return true;
}

uint32_t SdlWaveOutput::position() {
    return m_position.load();
}

void SdlWaveOutput::fill(void* self, Uint8* stream, int length) {
    static_cast<SdlWaveOutput*>(self)->fillStream(reinterpret_cast<int16_t*>(stream), length / 2);
}

void SdlWaveOutput::fillStream(int16_t* out, int samples) {
    std::vector<WaveBuffer*> finished;
    {
        std::lock_guard lock(m_lock);
        while (samples > 0 && !m_queue.empty()) {
            WaveBuffer* b = m_queue.front();
            int32_t total = b->bytes / 2;
            int32_t n = total - m_offset;
            if (n > samples) n = samples;
            std::memcpy(out, b->samples + m_offset, static_cast<size_t>(n) * 2);
            out += n;
            samples -= n;
            m_offset += n;
            m_position += static_cast<uint32_t>(n);
            if (m_offset >= total) {
                m_queue.pop_front();
                m_offset = 0;
                b->done.store(true);
                finished.push_back(b);
            }
        }
    }
    if (samples > 0) std::memset(out, 0, static_cast<size_t>(samples) * 2); // nothing queued: silence
    // Outside the lock: the callback fills and writes the next buffer.
    for (WaveBuffer* b : finished)
        if (m_callback) m_callback(m_user, b);
}

void SdlWaveOutput::reset() {
    if (!m_device) return;
    SDL_LockAudioDevice(m_device);
    {
        std::lock_guard lock(m_lock);
        for (WaveBuffer* b : m_queue) b->done.store(true);
        m_queue.clear();
        m_offset = 0;
    }
    SDL_UnlockAudioDevice(m_device);
}

void SdlWaveOutput::close() {
    if (!m_device) return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    std::lock_guard lock(m_lock);
    for (WaveBuffer* b : m_queue) b->done.store(true);
    m_queue.clear();
    m_callback = nullptr;
}
