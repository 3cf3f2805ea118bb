#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Ref.h"
#include "shell/core/ReplaySession.h"
#include "shell/sdl/DesktopConfig.h"
#include "shell/sdl/KeyMap.h"

class App;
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
};

// The desktop shell: one window showing the game's frame scaled by a whole
// number, the SDL event loop on the main thread (keys, mouse as the stylus,
// controllers, focus, resizing, full screen, all through DesktopInput into the
// game's input) and the game thread running the application. Closing the window
// or Exit in the main menu ends both threads in order: the game saves its state
// and stops the sound.
class DesktopShell {
public:
    explicit DesktopShell(DesktopOptions options);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // Runs the game; the exit status (0, or 2 after one line on stderr when no
    // window can be made).
    int run();

private:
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
};
