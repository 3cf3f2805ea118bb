#pragma once
// The mixer's wave reader on some bytes, for the fuzz target and the replay of kept
// inputs: the bytes become a wave file, the mixer plays it to its end through an
// output that keeps every buffer it is given, and what was played must be the
// file's samples as the 44-byte header describes them, then silence to the end of
// the last buffer. The same file is then played twice over under two names at
// once, so the mixing of a sound with itself runs on it too.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/ScratchFiles.h"
#include "shell/core/SoundMixer.h"

namespace wavedriver {

// A wave output with no clock: a written buffer is kept (its samples recorded at
// once) until finishOne hands it back as played.
class RecordingWaveOutput : public WaveOutput {
public:
    bool open(DoneCallback callback, void* user) override {
        m_callback = callback;
        m_user = user;
        return true;
    }
    bool write(WaveBuffer* buffer) override {
        played.insert(played.end(), buffer->samples, buffer->samples + buffer->bytes / 2);
        m_queue.push_back(buffer);
        m_position += static_cast<uint32_t>(buffer->bytes / 2); // never seen standing still
        return true;
    }
    uint32_t position() override { return m_position; }
    void reset() override {
        for (WaveBuffer* b : m_queue) b->done.store(true);
        m_queue.clear();
    }
    void close() override { m_callback = nullptr; }

    // Marks the oldest queued buffer played and reports it; false when none is queued.
    bool finishOne() {
        if (m_queue.empty()) return false;
        WaveBuffer* b = m_queue.front();
        m_queue.pop_front();
        b->done.store(true);
        if (m_callback) m_callback(m_user, b);
        return true;
    }

    std::vector<int16_t> played;

private:
    DoneCallback m_callback = nullptr;
    void* m_user = nullptr;
    uint32_t m_position = 0;
    std::deque<WaveBuffer*> m_queue;
};

// The 16-bit samples a wave file holds, read the plain way: bits per sample at
// offset 34, the data length at 40, the data from 44 on and never past the file's
// end; 8-bit samples u become (u - 128) * 256.
inline std::vector<int16_t> expectedSamples(const uint8_t* data, size_t size) {
    std::vector<int16_t> samples;
    if (size < 44) return samples;
    const uint32_t bits = data[34] | data[35] << 8;
    const uint32_t claimed =
        data[40] | data[41] << 8 | data[42] << 16 | static_cast<uint32_t>(data[43]) << 24;
    const size_t length = claimed < size - 44 ? claimed : size - 44;
    if (bits == 8) {
        for (size_t i = 0; i < length; ++i)
            samples.push_back(static_cast<int16_t>((data[44 + i] - 128) * 256));
    } else {
        for (size_t i = 0; i + 1 < length; i += 2)
            samples.push_back(static_cast<int16_t>(data[44 + i] | data[45 + i] << 8));
    }
    return samples;
}

// Plays every queued buffer until nothing plays; false when the sounds do not end
// within the buffers their sizes call for.
inline bool playToTheEnd(SoundMixer& mixer, RecordingWaveOutput& output, const std::string& a,
                         const std::string& b, size_t samples) {
    const size_t most = samples / (SoundMixer::kBufferBytes / 2) + 4;
    for (size_t i = 0; i < most; ++i) {
        if (!output.finishOne() && !mixer.isPlaying(a.c_str()) && !mixer.isPlaying(b.c_str())) return true;
    }
    return false;
}

// True when the mixer played exactly what the file holds (see above).
inline bool playsAsWritten(const uint8_t* data, size_t size) {
    const std::string path = readerdrivers::scratchFolder() + "/fz.wav";
    const std::string copy = readerdrivers::scratchFolder() + "/fz2.wav";
    readerdrivers::writeFile("fz.wav", data, size);
    const std::vector<int16_t> samples = expectedSamples(data, size);
    bool same = false;
    {
        RecordingWaveOutput output;
        SoundMixer mixer(&output);
        mixer.play(path.c_str());
        if (!playToTheEnd(mixer, output, path, path, samples.size())) {
            std::fprintf(stderr, "the sound did not end\n");
            return false;
        }
        // One buffer at least (silence for a sound with no data), every buffer full length.
        constexpr size_t kBuffer = SoundMixer::kBufferBytes / 2;
        const size_t buffers = samples.empty() ? 1 : (samples.size() + kBuffer - 1) / kBuffer;
        std::vector<int16_t> expected = samples;
        expected.resize(buffers * kBuffer, 0);
        same = output.played == expected;
        if (!same)
            std::fprintf(stderr, "played %zu samples, expected %zu\n", output.played.size(), expected.size());
    }
    readerdrivers::writeFile("fz2.wav", data, size);
    RecordingWaveOutput output;
    SoundMixer mixer(&output);
    mixer.play(path.c_str());
    mixer.play(copy.c_str());
    if (!playToTheEnd(mixer, output, path, copy, 2 * samples.size())) {
        std::fprintf(stderr, "the two sounds did not end\n");
        return false;
    }
    mixer.stopSound();
    return same;
}

} // namespace wavedriver
