#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/core/FrameHashes.h"
#include "shell/core/HeadlessDisplay.h"
#include "shell/core/HeadlessWaveOutput.h"
#include "shell/core/ReplayFile.h"
#include "shell/core/ReplaySession.h"
#include "shell/core/SessionDrivers.h"
#include "shell/core/SoundMixer.h"
#include "shell/headless/KeyScript.h"

class App;

// Frames a run plays when nothing else ends it: no script (the command line's
// default) or a script without events, and no frame limit.
inline constexpr int32_t kDefaultFrames = 600;

// What a headless run is asked to do (the command line of `korvane --headless`).
struct HeadlessOptions {
    std::string dataFolder;
    bool dataInstalled = false; // the data folder is an install's: saves go to the XDG folder
    int32_t width = 240;
    int32_t height = 320;
    uint32_t seed = 1;                   // the virtual clock's start tick: the same seed plays the same game
    std::string scriptPath;              // the key script; empty for none
    int32_t frames = -1;                 // stop after this many frames (-1: no limit)
    std::string dumpFolder;              // where frame PNGs go; empty for none
    int32_t dumpEvery = 1;               // dump every Nth frame
    std::string audioOut;                // WAV file of everything played; empty for none
    const char* deviceName = "PocketPC"; // a string literal: the display interns it
    bool mute = false;                   // nothing is played (a capture holds silence)
    int32_t threads = 0;                 // threads drawing the frame; 0: defaultRenderThreads()
    SessionOptions session;              // recording, replaying, frame hashes
    uint32_t assistsOff = 0; // Assists bits turned off (--classic, --no-assist); all on by default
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
    // Makes the capture file now (before the game starts); false, after one
    // line on stderr, when it cannot be written.
    bool startCapture() { return m_output->startCapture(); }
    // Lets the sound play on to the present of the clock (virtual time passed).
    void advanceAudio() { m_output->advance(); }
    // Completes the captured WAV file (the run is over).
    void finishAudio();
    // Whether writing the capture failed during the run (reported once).
    bool captureFailed() const { return m_output->captureFailed(); }

private:
    bool m_mute;
    std::unique_ptr<HeadlessWaveOutput> m_output;
    std::unique_ptr<SoundMixer> m_mixer;
};

// Runs the whole game with no window and no sound device, on the virtual clock,
// on the calling thread: scripted input is delivered and the sound plays on
// whenever the game sleeps, frames are counted (every wait of the frame pacing
// ends one) and dumped, and the run stops after the frame limit, at a script's
// "stop" or at the time of its last event; a script without events plays
// kDefaultFrames unless a limit is set. The script's events, the size and every
// stop reach the game through its GameInput, as the desktop's input does.
//
// Every output is checked before the game starts: the frame folder is made when
// missing and must take new files, the capture file must be writable. A write
// that fails during the run is reported once, that output stops, the game plays
// on, and the run's status is 2.
//
// Sessions (the options' `session`): with recordPath the run is written to a replay file as it plays
// (the script's input handed on to the game at the end of the clock call in
// which it falls due); with replayPath the run plays the replay instead of a
// script, from the replay's start tick, size, device, sound flag and saved
// state (in a private folder: the player's save is never touched), until its
// events run out. frameHashesPath writes each frame's hash; checkPath compares
// them and stops at the first frame that differs (status 1, as for a replay
// that leaves its recorded course). saveOutPath copies the final saved state.
class HeadlessRun {
public:
    explicit HeadlessRun(HeadlessOptions options);
    ~HeadlessRun();

    // Plays the game; returns the exit status: 0, 1 when a replay's frames
    // differ from the hashes checked or its game left the recording, or 2 after
    // one line on stderr for a bad script, replay, data folder or output (then
    // the game does not start) or an output that failed during the run.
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
    bool prepareDumpFolder();
    // Reads the replay and lays its header over the options; false after one line.
    bool loadReplayFile();
    bool prepareFrameHashes();
    // Starts recording or replaying the session now that the App is made.
    bool startSession();
    // Ends the session's outputs; the run's status, given the status so far.
    int finishSession(int status);

    HeadlessOptions m_options;
    bool m_dumping = false; // frames are written (until a write fails)
    bool m_dumpFailed = false;
    KeyScript m_script;
    size_t m_nextEvent = 0;
    uint32_t m_start = 0;
    int32_t m_frames = 0;
    Ref<HeadlessGameDisplay> m_display;
    App* m_app = nullptr;
    std::function<void()> m_waitHook;
    InputSink* m_input = nullptr; // where the script's input goes: the game, or the recorder
    FrameHashes m_hashes;
    ReplayHeader m_replayHeader;
    std::vector<ReplayEvent> m_replayEvents;
    ReplaySaveFolder m_replayFolder;
    SessionDrivers m_session;
};
