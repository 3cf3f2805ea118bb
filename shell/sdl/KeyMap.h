#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

// Which desktop keys and controller buttons give which game key codes.
//
// The defaults follow the handheld's key table on a PC keyboard: arrows, return
// and F1 select, F2 the soft key, escape and backspace back, space, the digits
// "0" to "8" (the "9" arrives as text, as on a phone keypad), F8 star, F9 hash,
// the numeric keypad as digits; with the QWERTY device kind the letters stand for
// the digit keys. Controllers: the d-pad is the arrows, A fire, B back, X view,
// Y aim or drive, Start the soft key. Bindings from the settings file are added
// on top; return and escape always keep select and back so the menus stay usable.
class KeyMap {
public:
    explicit KeyMap(bool qwerty = false);

    // The game code of a key, 0 when it is not a game key.
    int32_t codeForKey(SDL_Keycode key) const;
    // The game code of a controller button, 0 when unbound.
    int32_t codeForButton(SDL_GameControllerButton button) const;

    // Binds a key or a button to a game code (added to the defaults). Return and
    // escape are never bound to another code than select and back.
    void bindKey(SDL_Keycode key, int32_t code);
    void bindButton(SDL_GameControllerButton button, int32_t code);
    // Whether the key may be bound to the code: return and escape only to select and back.
    static bool mayBind(SDL_Keycode key, int32_t code);
    // Removes every key bound to the game code but the fixed ones (return, escape).
    void clearKeys(int32_t code);
    // Removes every controller button bound to the game code.
    void clearButtons(int32_t code);

private:
    struct KeyBinding {
        SDL_Keycode key;
        int32_t code;
    };
    struct ButtonBinding {
        SDL_GameControllerButton button;
        int32_t code;
    };
    std::vector<KeyBinding> m_keys;
    std::vector<ButtonBinding> m_buttons;
};
