/*
 * Turns SDL keys and controller buttons into game key codes through two lists of pairs, one for
 * keys and one for buttons. The constructor fills both with defaults, binding appends at the end,
 * and lookup scans from the end, so the newest pair for a key decides. Older pairs stay
 * underneath, and clearing by code can bring them back into effect.
 */
#include "shell/sdl/KeyMap.h"

#include "scene/GameKeys.h"

KeyMap::KeyMap(bool qwerty) {
    const KeyBinding defaults[] = {
        {SDLK_BACKSPACE, kBack}, {SDLK_ESCAPE, kBack}, {SDLK_RETURN, kSelect}, {SDLK_KP_ENTER, kSelect},
        {SDLK_F1, kSelect},      {SDLK_F2, kSoft},     {SDLK_SPACE, kSpace},   {SDLK_LEFT, kLeft},
        {SDLK_UP, kUp},          {SDLK_RIGHT, kRight}, {SDLK_DOWN, kDown},     {SDLK_F8, kStar},
        {SDLK_F9, kHash},
    };
    m_keys.assign(std::begin(defaults), std::end(defaults));
    // Relies on the digit codes and SDL's digit keycodes both being consecutive: d = 3 pairs
    // SDLK_3 with kDigit0 + 3.
    for (int32_t d = 0; d <= 8; ++d) m_keys.push_back({SDLK_0 + d, kDigit0 + d});
    // A table, because SDL numbers the keypad 1 to 9 and then 0, so SDLK_KP_0 + d would give wrong
    // keys.
    const SDL_Keycode keypad[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                    SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
    for (int32_t d = 0; d <= 9; ++d) m_keys.push_back({keypad[d], kDigit0 + d});
    if (qwerty) {
        const KeyBinding letters[] = {{SDLK_a, kStar},   {SDLK_g, kHash},   {SDLK_w, kDigit1},
                                      {SDLK_e, kDigit2}, {SDLK_r, kDigit3}, {SDLK_s, kDigit4},
                                      {SDLK_d, kDigit5}, {SDLK_f, kDigit6}, {SDLK_z, kDigit7},
                                      {SDLK_x, kDigit8}, {SDLK_c, kDigit9}, {SDLK_SLASH, kDigit0}};
        m_keys.insert(m_keys.end(), std::begin(letters), std::end(letters));
    }
    const ButtonBinding buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
        {SDL_CONTROLLER_BUTTON_A, kFire},         {SDL_CONTROLLER_BUTTON_B, kBack},
        {SDL_CONTROLLER_BUTTON_X, kDigit3},       {SDL_CONTROLLER_BUTTON_Y, kDigit9},
        {SDL_CONTROLLER_BUTTON_START, kSoft},
    };
    m_buttons.assign(std::begin(buttons), std::end(buttons));
}

int32_t KeyMap::codeForKey(SDL_Keycode key) const {
    // Later bindings (from the settings) win over the defaults.
    for (auto it = m_keys.rbegin(); it != m_keys.rend(); ++it)
        if (it->key == key) return it->code;
    return 0;
}

int32_t KeyMap::codeForButton(SDL_GameControllerButton button) const {
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it)
        if (it->button == button) return it->code;
    return 0;
}

bool KeyMap::mayBind(SDL_Keycode key, int32_t code) {
    return !((key == SDLK_RETURN && code != kSelect) || (key == SDLK_ESCAPE && code != kBack));
}

void KeyMap::bindKey(SDL_Keycode key, int32_t code) {
    // Return and escape keep select and back whatever they are named for.
    if (mayBind(key, code)) m_keys.push_back({key, code});
}

// Unlike bindKey this has no fixed buttons to protect, so every pair is accepted.
void KeyMap::bindButton(SDL_GameControllerButton button, int32_t code) {
    m_buttons.push_back({button, code});
}

// If F2 was rebound from kSoft to kStar, clearing kStar drops the newer pair and F2 gives kSoft
// again; kSoft must be cleared too to silence the key.
void KeyMap::clearKeys(int32_t code) {
    std::erase_if(m_keys, [&](const KeyBinding& b) {
        return b.code == code && b.key != SDLK_RETURN && b.key != SDLK_ESCAPE;
    });
}

void KeyMap::clearButtons(int32_t code) {
    std::erase_if(m_buttons, [&](const ButtonBinding& b) { return b.code == code; });
}
