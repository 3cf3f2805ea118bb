#pragma once
#include <cstdint>
#include <string>

#include "shell/sdl/DesktopConfig.h"
#include "shell/sdl/KeyMap.h"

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
};

// The desktop shell: one window showing the game's frame scaled by a whole
// number, the SDL event loop on the main thread (keys, mouse as the stylus,
// controllers, focus, resizing, full screen) and the game thread running the
// application. Closing the window or Exit in the main menu ends both threads in
// order: the game saves its state and stops the sound.
class DesktopShell {
public:
    explicit DesktopShell(DesktopOptions options) : m_options(std::move(options)) {}
    // Runs the game; the exit status (0, or 2 after one line on stderr when no
    // window can be made).
    int run();

private:
    DesktopOptions m_options;
};
