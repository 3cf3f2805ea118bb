#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/sdl/KeyMap.h"

// The desktop settings: window scale, full screen, the game's resolution, the
// threads that draw, and the key and controller bindings, in one small INI file. Sound on or off is not
// here: it stays in the saved state, as the game's menu sets it.
struct DesktopConfig {
    int32_t scale = 0; // 0: the largest integer scale that fits the screen
    bool fullscreen = false;
    bool autoSize = false; // the game's resolution follows the window
    int32_t width = 240;
    int32_t height = 320;
    int32_t threads = 0; // threads drawing the frame (1 .. kMaxRenderThreads); 0: the default

    // Reads `text` into this configuration and `keys`; each bad line adds
    // "file:line: message" to `problems` and is otherwise ignored.
    void parse(const std::string& text, const std::string& fileName, KeyMap& keys,
               std::vector<std::string>& problems);
    // The file written on first start: every setting with its default and a comment.
    static std::string defaultText();
    // $XDG_CONFIG_HOME/korvane/korvane.ini, or ~/.config/korvane/korvane.ini.
    static std::string defaultPath();
    // Reads the file at `path`, writing the defaults there first when it does not exist.
    bool load(const std::string& path, KeyMap& keys, std::vector<std::string>& problems);
};
