#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "shell/core/WaveOutput.h"

// The game's sound player: wave files loaded on first use and kept, any number
// playing at once, mixed in software into two 3000-byte buffers that the wave
// output plays in turn.
//
// play and stopSound run on the game thread; feed runs there and on the
// output's completion callback. A busy guard (one atomic exchange) keeps two
// fills from running at once: a feed that finds it taken returns at once.
class SoundMixer {
public:
    static constexpr int32_t kBufferBytes = 3000;

    explicit SoundMixer(WaveOutput* output) : m_output(output) {}
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // Starts the wave file at `path` (a full path), loading it on first use. A
    // sound that is playing is not restarted. Five requests in a row that find
    // the output's position unchanged reset the output (a stalled device). A file
    // that cannot be opened (only regular files are) plays as silence; it, and a
    // damaged header, are said once on stderr, naming the file. When memory for
    // the sound or the mix buffers cannot be had, the sound is not played (and not
    // remembered: the next request loads it again).
    void play(const char* path);
    // Plays the wave the game names: the data folder's file name + ".wav" (as
    // resolvePath finds it), through play. Nothing when no path can be made.
    void playWave(const char* name);
    // Fills the free buffers from the playing sounds and writes them out.
    void feed();
    // Stops and closes the output and forgets every loaded sound.
    void stopSound();

    // False once the output could not be opened: sound is off for the run.
    bool enabled() const { return m_enabled; }
    void disable() { m_enabled = false; }
    bool outputOpen() const { return m_open; }
    // Whether the sound loaded from `path` is playing (false when not loaded).
    bool isPlaying(const char* path) const;

private:
    struct Sound {
        Sound* next = nullptr;
        std::string name;
        bool playing = false;
        int32_t cursor = 0;
        int32_t size = 0;
        int16_t* data = nullptr;
    };

    // A new sound holding the file's samples; a file that cannot be read gives a
    // silent sound. Null when memory runs out.
    static Sound* load(const char* path);
    static void onBufferDone(void* user, WaveBuffer* buffer);
    void forgetSounds();

    WaveOutput* m_output;
    bool m_enabled = true;
    bool m_open = false;
    WaveBuffer m_buffers[2];
    std::atomic<bool> m_busy{false};
    uint32_t m_lastPosition = 0;
    int32_t m_stallCount = 0;
    Sound* m_sounds = nullptr;
};
