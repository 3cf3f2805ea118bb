#pragma once
// The settings file reader on some text, for the fuzz target and the replay of kept
// inputs: whatever the text, the settings stay in their ranges, every problem names
// the file and its line, every key and button gives a game key code or nothing,
// and return and escape still select and go back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/sdl/DesktopConfig.h"

namespace settingsdriver {

// Whether `code` is one a key or button may give: 0 (not a game key) or a game key code.
inline bool gameCode(int32_t code) {
    return code == 0 || (code >= 1 && code <= 7) || code == 32 || code == 35 || code == 42 ||
           (code >= '0' && code <= '9');
}

// True when the parse keeps the promises above.
inline bool parsesSoundly(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool qwerty : {false, true}) {
        KeyMap keys(qwerty);
        DesktopConfig config;
        std::vector<std::string> problems;
        config.parse(text, "fz.ini", keys, problems);
        if (config.scale < 0 || config.scale > 16 || config.width < 64 || config.width > 4096 ||
            config.height < 64 || config.height > 4096) {
            std::fprintf(stderr, "settings out of range: scale %d size %dx%d\n", config.scale, config.width,
                         config.height);
            return false;
        }
        for (const std::string& p : problems)
            if (p.rfind("fz.ini:", 0) != 0) {
                std::fprintf(stderr, "a problem without its file: %s\n", p.c_str());
                return false;
            }
        if (keys.codeForKey(SDLK_RETURN) != 5 || keys.codeForKey(SDLK_ESCAPE) != 7) {
            std::fprintf(stderr, "return and escape lost their keys\n");
            return false;
        }
        // Keys named by character, then those named by scan code.
        for (int32_t k = 0; k < 0x80 + SDL_NUM_SCANCODES; ++k) {
            const int32_t scancode = k - 0x80;
            const SDL_Keycode key = k < 0x80 ? k : SDL_SCANCODE_TO_KEYCODE(scancode);
            if (!gameCode(keys.codeForKey(key))) {
                std::fprintf(stderr, "key %d gives code %d\n", key, keys.codeForKey(key));
                return false;
            }
        }
        for (int32_t b = SDL_CONTROLLER_BUTTON_INVALID; b <= SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (!gameCode(keys.codeForButton(static_cast<SDL_GameControllerButton>(b)))) {
                std::fprintf(stderr, "button %d gives a code outside the game's\n", b);
                return false;
            }
    }
    return true;
}

} // namespace settingsdriver
