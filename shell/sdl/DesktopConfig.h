#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/Assists.h"
#include "shell/sdl/KeyMap.h"

// The desktop settings: window scale, full screen, the game's resolution, the
// threads that draw, the player assists, and the key and controller bindings,
// in one small INI file. Sound on or off is not here: it stays in the saved
// state, as the game's menu sets it.
struct DesktopConfig {
    int32_t scale = 0; // 0: the largest integer scale that fits the screen
    bool fullscreen = false;
    bool autoSize = false; // the game's resolution follows the window
    int32_t width = 240;
    int32_t height = 320;
    int32_t threads = 0; // threads drawing the frame (1 .. kMaxRenderThreads); 0: the default
    Assists assists;     // [assists]: each on or off; classic = on turns them all off
    bool classic = false;

    // The assists the settings ask for: none with classic = on.
    Assists assistsInForce() const { return classic ? Assists::classic() : assists; }

    // Reads `text` into this configuration and `keys`; each bad line adds
    // "file:line: message" to `problems` and is otherwise ignored. An unknown
    // section is reported once, at its name, and its lines are passed over; a
    // binding without any key is reported. '#' starts a comment at the start of a
    // line or after white space, outside double quotes; the key '#' is written
    // "#" or hash.
    void parse(const std::string& text, const std::string& fileName, KeyMap& keys,
               std::vector<std::string>& problems);
    // The file written on first start: every setting with its default and a comment.
    static std::string defaultText();
    // $XDG_CONFIG_HOME/korvane/korvane.ini, or ~/.config/korvane/korvane.ini.
    static std::string defaultPath();

    // Reads the file at `path` (a regular file of at most kMaxBytes; a FIFO or
    // a folder is refused, never waited on), writing the defaults there first
    // when it does not exist. Missing folders on the way are made only when
    // makeFolders is set (the default path: a path the player named is taken as
    // it is). False, with `whyNot` saying why, when it cannot be read.
    bool load(const std::string& path, KeyMap& keys, std::vector<std::string>& problems, std::string& whyNot,
              bool makeFolders = true);
    static constexpr long kMaxBytes = 1 << 20;

private:
    using Problem = std::function<void(const std::string&)>;
    // One line of [window].
    void parseWindowSetting(const std::string& name, const std::string& value, const Problem& problem);
    // One line of [assists].
    void parseAssistSetting(const std::string& name, const std::string& value, const Problem& problem);
    // One line of [render].
    void parseRenderSetting(const std::string& name, const std::string& value, const Problem& problem);
    // One line of [keys] (controller false) or [controller]: the game key's keys
    // (or its buttons) are replaced by the listed ones when every one is known;
    // its buttons (or its keys) stay.
    static void parseBinding(bool controller, const std::string& name, const std::string& value, KeyMap& keys,
                             const Problem& problem);
};
