#pragma once
#include <SDL.h>
#include <cstdint>
#include <functional>

#include "shell/sdl/KeyMap.h"

class InputSink;

// Turns the window's events into the game's input, as the handheld's window
// procedure turns its messages into key codes:
// - a mapped key or controller button presses and releases its game code (a
//   press clears the tap position: a key is not a tap);
// - the text a key types, when the key itself is no game key, is one keystroke
//   of its 8-bit character, a lower-case letter made capital (the menus answer
//   to their items' capital first letters); the text a mapped key also types is
//   no key of its own;
// - the left mouse button is the stylus: a tap where it went down or up;
// - losing the focus is a keystroke of the soft key, which opens the game's
//   panel or menu, as deactivating the handheld's window does;
// - a size change, when the game's size follows the window, asks for the
//   window's size over the scale (64 x 64 pixels at the least);
// - the first request to close the window asks the game to stop.
// F11 and Alt+Enter are the window's own (full screen), never the game's.
class DesktopInput {
public:
    // The game pixel (gx, gy) under the window point (wx, wy).
    using ToGame = std::function<void(int32_t wx, int32_t wy, int32_t& gx, int32_t& gy)>;
    // autoSizeScale: the game's size follows the window at this scale; 0: it does not.
    DesktopInput(const KeyMap& keys, InputSink& input, ToGame toGame, int32_t autoSizeScale);

    // What the window has to do after an event.
    enum class Reply { Nothing, ToggleFullscreen, Present };
    Reply handle(const SDL_Event& e);

private:
    Reply keyDown(const SDL_KeyboardEvent& key);
    void text(const char* typed);
    Reply windowEvent(const SDL_WindowEvent& window);

    const KeyMap& m_keys;
    InputSink& m_input;
    ToGame m_toGame;
    int32_t m_autoSizeScale;
    bool m_dropText = false; // the next text came from a key handled already
    bool m_quitting = false;
};
