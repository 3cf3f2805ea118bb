/*
 * Mixes the playing sounds into whichever of two buffers is free and queues it on the output. play
 * opens the device if needed, finds or loads the sound, marks it playing and calls feed; after
 * that the callback of a finished buffer calls feed again, until no sound is playing. The sound
 * list, the cursors and the buffers are shared by both sides under m_busy: play and stopSound wait
 * for that guard, while feed gives up. stopSound releases the device, the buffers and the sounds,
 * so a later play has to open and load again.
 */
#include "shell/core/SoundMixer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/Clock.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {
// Takes the busy guard, waiting for a running fill to finish.
void takeGuard(std::atomic<bool>& busy) {
    while (busy.exchange(true, std::memory_order_acquire)) platformSleepMilliseconds(1);
}

// Starts at the last byte, the most significant one: the bytes 0x10 0x27 give 0x2710, which is
// 10000.
uint32_t littleEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
} // namespace

// Closes the output while it still exists, since its callback holds a pointer to this mixer; the
// output must outlive the mixer.
SoundMixer::~SoundMixer() {
    stopSound();
}

SoundMixer::Sound* SoundMixer::load(const char* path) {
    // (An open that fails for want of memory stops the program: see openRegularFile.)
    const char* why = nullptr;
    std::FILE* file = openRegularFile(path, &why);
    auto* sound = new Sound();
    sound->name = path;
    if (!file) {
        reportProblem("data file", path, why);
        return sound; // plays silence once
    }
    auto outOfMemory = [&]() -> Sound* {
        std::fclose(file);
        delete sound;
        return nullptr;
    };
    unsigned char header[44];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        reportProblem("data file", path, "not a wave: shorter than its 44-byte header");
    } else {
        uint32_t bits = littleEndian(header + 34, 2);
        uint32_t length = littleEndian(header + 40, 4);
        char reason[96];
        if (bits != 8 && bits != 16) {
            std::snprintf(reason, sizeof reason, "%u bits a sample; played as 16", bits);
            reportProblem("data file", path, reason);
        }
        // Never trust the header's length beyond what the file holds.
        long available = bytesLeft(file);
        if (available < 0) available = 0;
        if (length > static_cast<uint32_t>(available)) {
            std::snprintf(reason, sizeof reason,
                          "cut short: its header gives %u bytes of samples, %ld are there", length,
                          available);
            reportProblem("data file", path, reason);
            length = static_cast<uint32_t>(available);
        }
        // An 8-bit sound doubles in size when widened: 0x3FFFFFFF samples take 0x7FFFFFFE bytes,
        // which still fits the int32_t size.
        if (length > 0x3FFFFFFF) length = 0x3FFFFFFF;
        if (bits == 8) {
            // At least one sample is asked for, so that a null result means lack of memory and not
            // an empty file.
            sound->data = static_cast<int16_t*>(std::calloc(length ? length : 1, 2));
            if (!sound->data) return outOfMemory();
            auto* bytes = reinterpret_cast<unsigned char*>(sound->data);
            // The bytes land in the first half of the block. Sample i is stored in bytes 2i and 2i
            // + 1, never below byte i, so the backward pass overwrites nothing it has yet to read.
            // A byte of 200 becomes 72 * 256 = 18432.
            size_t got = std::fread(bytes, 1, length, file);
            // Widen in place from the last sample to the first: u becomes (u - 128) << 8.
            for (size_t i = got; i-- > 0;) sound->data[i] = static_cast<int16_t>((bytes[i] - 128) * 256);
            sound->size = static_cast<int32_t>(got * 2);
        } else {
            sound->data = static_cast<int16_t*>(std::calloc(length / 2 + 1, 2));
            if (!sound->data) return outOfMemory();
            // An odd last byte is half a sample and is left out: of 1001 bytes, 1000 are read.
            size_t got = std::fread(sound->data, 1, length & ~1u, file);
            sound->size = static_cast<int32_t>(got & ~static_cast<size_t>(1));
        }
    }
    std::fclose(file);
    return sound;
}

void SoundMixer::onBufferDone(void* user, WaveBuffer*) {
    static_cast<SoundMixer*>(user)->feed();
}

bool SoundMixer::isPlaying(const char* path) const {
    for (Sound* s = m_sounds; s; s = s->next)
        if (s->name == path) return s->playing;
    return false;
}

void SoundMixer::playWave(const char* name) {
    char path[kMaxPath];
    const std::string file = std::string(name) + ".wav";
    if (resolvePath(file.c_str(), path)) play(path);
}

void SoundMixer::play(const char* path) {
    if (m_open) {
        uint32_t position = m_output->position();
        if (position == m_lastPosition) {
            // stopSound clears m_open, so the block below opens the device again within this same
            // request, and the sound is loaded anew.
            if (++m_stallCount >= 5) stopSound();
        } else {
            m_lastPosition = position;
            m_stallCount = 0;
        }
    }
    if (!m_open) {
        if (!m_enabled || !m_output) return;
        if (!m_output->open(&SoundMixer::onBufferDone, this)) {
            m_enabled = false;
            return;
        }
        m_open = true;
        for (WaveBuffer& b : m_buffers) b.samples = static_cast<int16_t*>(std::calloc(kBufferBytes / 2, 2));
        if (!m_buffers[0].samples || !m_buffers[1].samples) {
            // No memory for the mix: this sound is not played; the next one tries again.
            for (WaveBuffer& b : m_buffers) std::free(std::exchange(b.samples, nullptr));
            m_output->close();
            m_open = false;
            return;
        }
        for (WaveBuffer& b : m_buffers) {
            b.bytes = kBufferBytes;
            m_output->prepare(&b);
            // Done also means free to fill: feed takes no other buffer.
            b.done.store(true);
        }
    }
    // The sound list is shared with the callback's fills: change it under the guard.
    takeGuard(m_busy);
    Sound* sound = m_sounds;
    while (sound && sound->name != path) sound = sound->next;
    if (sound && sound->playing) {
        m_busy.store(false, std::memory_order_release);
        return;
    }
    if (!sound) {
        sound = load(path);
        if (!sound) { // no memory for it: not played, loaded again next time
            m_busy.store(false, std::memory_order_release);
            return;
        }
        sound->next = m_sounds;
        m_sounds = sound;
    }
    sound->playing = true;
    sound->cursor = 0;
    m_busy.store(false, std::memory_order_release);
    // One call for each buffer, as a feed fills at most one. They also make up for a completion
    // whose feed found the guard taken during the load.
    feed();
    feed();
}

void SoundMixer::feed() {
    // Waiting here could hang: write and reset are called with the guard held, so a callback made
    // from inside them would wait for its own caller.
    if (m_busy.exchange(true, std::memory_order_acquire)) return;
    WaveBuffer* buffer = nullptr;
    if (m_open)
        for (WaveBuffer& b : m_buffers)
            if (b.done.load()) {
                buffer = &b;
                break;
            }
    if (!buffer) {
        m_busy.store(false, std::memory_order_release);
        return;
    }
    bool taken = false;
    int16_t* out = buffer->samples;
    for (Sound* s = m_sounds; s; s = s->next) {
        if (!s->playing) continue;
        int32_t remaining = s->size - s->cursor;
        // Sizes and cursors count bytes, not samples. A sound of 7000 bytes goes out as 3000, 3000
        // and 1000, and stops counting as playing when the last part is mixed, before it is heard.
        int32_t chunk = remaining < kBufferBytes ? remaining : kBufferBytes;
        const int16_t* in = s->data + s->cursor / 2;
        s->cursor += chunk;
        if (remaining <= kBufferBytes) s->playing = false;
        int32_t samples = chunk / 2;
        // The first sound replaces what the buffer held and clears the rest, so later sounds can
        // simply be added. A silent sound of size 0 has null data, hence the check before the
        // copy.
        if (!taken) {
            if (samples > 0) std::memcpy(out, in, static_cast<size_t>(samples) * 2);
            std::memset(out + samples, 0, static_cast<size_t>(kBufferBytes / 2 - samples) * 2);
            taken = true;
            continue;
        }
        for (int32_t i = 0; i < samples; ++i) {
            int32_t b = out[i];
            int32_t sum = b + in[i];
            if (sum >= -32768 && sum <= 32767) {
                out[i] = static_cast<int16_t>(sum);
            } else {
                // A sum out of range is tried again with the new sound at half strength: 30000 +
                // 4000 is too much, 30000 + 2000 is kept. If that does not fit either, as with
                // 30000 + 10000, the sample stays at 30000.
                int32_t half = b + (in[i] >> 1);
                if (half >= -32768 && half <= 32766) out[i] = static_cast<int16_t>(half);
            }
        }
    }
    if (taken) {
        // Cleared before the write, because the output may finish the buffer on another thread at
        // once and a later store would wipe out its flag. A refused buffer becomes free again for
        // a later feed.
        buffer->done.store(false);
        if (!m_output->write(buffer)) buffer->done.store(true);
    }
    m_busy.store(false, std::memory_order_release);
}

// The caller holds the guard, since a fill may otherwise be walking this list.
void SoundMixer::forgetSounds() {
    while (m_sounds) {
        Sound* next = m_sounds->next;
        std::free(m_sounds->data);
        delete m_sounds;
        m_sounds = next;
    }
}

void SoundMixer::stopSound() {
    if (m_open) {
        takeGuard(m_busy);
        m_output->reset();
        for (WaveBuffer& b : m_buffers) {
            // Waits about 10 ms at most for each buffer, so an output that never reports one done
            // cannot hold the game here.
            for (int i = 0; i < 10 && !b.done.load(); ++i) platformSleepMilliseconds(1);
            m_output->unprepare(&b);
            std::free(b.samples);
            b.samples = nullptr;
        }
        m_output->close();
        m_open = false;
        m_busy.store(false, std::memory_order_release);
    }
    // A feed that gets in between the two guarded parts finds m_open false and touches no buffer.
    takeGuard(m_busy);
    forgetSounds();
    m_busy.store(false, std::memory_order_release);
    m_stallCount = 0;
}
