#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Ref.h"
#include "shell/core/FrameHashes.h"
#include "shell/core/ReplayFile.h"
#include "shell/core/ReplaySession.h"
#include "shell/core/SessionDrivers.h"
#include "shell/sdl/DesktopConfig.h"
#include "shell/sdl/KeyMap.h"

class App;
class InputSink;
class DesktopWindow;
class SdlDisplay;

// What the desktop game is asked for on its command line (over the settings file).
struct DesktopOptions {
    std::string dataFolder;
    bool dataInstalled = false; // the data folder is an install's: saves go to the XDG folder
    std::string configPath;     // empty: DesktopConfig::defaultPath()
    std::string deviceName = "PocketPC";
    bool qwerty = false;
    bool mute = false;
    int32_t scale = -1;            // -1: from the settings
    int32_t fullscreen = -1;       // -1: from the settings, else 0 or 1
    int32_t width = 0, height = 0; // 0: from the settings
    int32_t autoSize = -1;         // -1: from the settings
    int32_t threads = 0;           // threads drawing the frame; 0: from the settings
    SessionOptions session;        // recording, replaying, frame hashes
    uint32_t assistsOff = 0;       // Assists bits turned off over the settings (--classic, --no-assist)
};

// The desktop shell: one window showing the game's frame scaled by a whole
// number, the SDL event loop on the main thread (keys, mouse as the stylus,
// controllers, focus, resizing, full screen, all through DesktopInput into the
// game's input) and the game thread running the application. Closing the window
// or Exit in the main menu ends both threads in order: the game saves its state
// and stops the sound.
//
// Sessions (the options' `session`): recorded, the window's input reaches the
// game through a SessionRecorder (each input at the game thread's next clock
// reading or sleep, within a frame of the event); replayed, the game plays the
// replay at its recorded pace, at its size, device, sound flag and saved state
// (in a private folder), and of the player's input only closing the window is
// heard. Frame hashes count a frame at every sleep of the game thread, as a
// headless run does. A replay or an output that cannot be had ends the program
// before the window opens, with one line, in a dialog too, and status 2.

class DesktopShell {
public:
    explicit DesktopShell(DesktopOptions options);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // Runs the game; the exit status (0; 1 when a replay's frames differ from
    // the hashes checked or its game left the recording; 2 after one line on
    // stderr when no window can be made or an output failed).
    int run();

private:
    // Reads the replay and opens the frame hashes' files; a problem ends the
    // program (status 2, in a dialog too).
    void prepareSession();
    // Puts the session's clock driver and input in place before the game thread starts.
    void startSession();
    // Ends the session's outputs once the game thread has ended; the exit status.
    int finishSession();
    // Reads the settings file into m_config and m_keys (its problems said on
    // stderr, the defaults kept for what is bad), then lays the command line over it.
    void loadSettings();
    // Makes the display and the App, sizes the App for a window at `scale` and
    // starts the game thread; when the game ends, the thread wakes the event loop.
    void startGame(DesktopWindow& window, int32_t scale);
    // Runs the window's events until the game has ended.
    void runEvents(DesktopWindow& window);
    // Shows the last frame taken from the display.
    void present(DesktopWindow& window);
    // Releases the game thread's last paint, joins it and takes the App apart.
    void stopGame();

    DesktopOptions m_options;
    KeyMap m_keys;
    DesktopConfig m_config;
    int32_t m_gameW = 0, m_gameH = 0; // the game's size at the start
    Ref<SdlDisplay> m_display;
    App* m_app = nullptr;
    std::thread m_game;
    std::atomic<bool> m_gameDone{false};
    uint32_t m_gameDoneEvent = 0;
    std::vector<uint32_t> m_frame; // the last frame shown, 0xAARRGGBB
    int32_t m_frameW = 0, m_frameH = 0;

    InputSink* m_input = nullptr; // where the window's input goes
    uint32_t m_assists = 0;       // the assists in force (Assists::bits): the settings', or the replay's
    FrameHashes m_hashes;
    int32_t m_frames = 0; // frames played (game thread)
    ReplayHeader m_replayHeader;
    std::vector<ReplayEvent> m_replayEvents;
    std::unique_ptr<ReplaySaveFolder> m_replayFolder;
    SessionDrivers m_session;
};
