#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/HeadlessDisplay.h"
#include "shell/core/HeadlessWaveOutput.h"
#include "shell/core/SoundMixer.h"
#include "shell/headless/KeyScript.h"

class App;

// What a headless run is asked to do (the command line of `korvane --headless`).
struct HeadlessOptions {
    std::string dataFolder;
    int32_t width = 240;
    int32_t height = 320;
    uint32_t seed = 1;                   // the virtual clock's start tick: the same seed plays the same game
    std::string scriptPath;              // the key script; empty for none
    int32_t frames = -1;                 // stop after this many frames (-1: no limit)
    std::string dumpFolder;              // where frame PNGs go; empty for none
    int32_t dumpEvery = 1;               // dump every Nth frame
    std::string audioOut;                // WAV file of everything played; empty for none
    const char* deviceName = "PocketPC"; // a string literal: the display interns it
    bool mute = false;
    int32_t threads = 0; // threads drawing the frame; 0: defaultRenderThreads()
};

// The display of a headless game: the recording headless display, with the
// waves played through the mixer on a headless output (captured to a WAV file
// when asked for).
class HeadlessGameDisplay : public HeadlessDisplay {
public:
    HeadlessGameDisplay(const std::string& audioOut, bool mute);
    ~HeadlessGameDisplay() override;
    void playWave(const char* name) override;
    void stopSound() override;
    // Completes the captured WAV file (the run is over).
    void finishAudio();

private:
    bool m_mute;
    std::unique_ptr<HeadlessWaveOutput> m_output;
    std::unique_ptr<SoundMixer> m_mixer;
};

// Runs the whole game with no window and no sound device, on the virtual clock,
// on the calling thread: scripted input is delivered whenever the game sleeps,
// frames are counted (every wait of the frame pacing ends one) and dumped, and
// the run stops after the frame limit, at a script's "stop" or at the time of
// its last event. A key press clears the tap position, as the desktop shell
// does, so a key after a tap is not taken for another tap there.
class HeadlessRun {
public:
    explicit HeadlessRun(HeadlessOptions options);
    ~HeadlessRun();

    // Plays the game; returns the exit status (0, or 2 for bad options such as an
    // unreadable script, after one line on stderr).
    int run();

    // Called on every wait of the game, after the scripted input due by then was
    // delivered: tests look at the game and change it between frames here.
    void setWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }
    // Milliseconds of virtual time since the run started.
    uint32_t elapsed() const;

    // The application of the run (valid during and after run()).
    App* app() const { return m_app; }
    HeadlessGameDisplay* display() const { return m_display.get(); }
    int32_t framesPlayed() const { return m_frames; }

private:
    static void onSleep(void* self);
    void deliverDueEvents();
    void countFrame();
    void dumpFrame();

    HeadlessOptions m_options;
    KeyScript m_script;
    size_t m_nextEvent = 0;
    uint32_t m_start = 0;
    int32_t m_frames = 0;
    Ref<HeadlessGameDisplay> m_display;
    App* m_app = nullptr;
    std::function<void()> m_waitHook;
};
