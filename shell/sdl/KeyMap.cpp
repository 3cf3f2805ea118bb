#include "shell/sdl/KeyMap.h"

namespace {
struct Name {
    const char* name;
    int32_t code;
};
constexpr Name kNames[] = {{"left", 1},   {"right", 2}, {"up", 3},    {"down", 4},   {"fire", 5},
                           {"select", 5}, {"soft", 6},  {"back", 7},  {"space", 32}, {"hash", 35},
                           {"star", 42},  {"menu", 48}, {"view", 51}, {"aim", 57}};
} // namespace

KeyMap::KeyMap(bool qwerty) {
    const KeyBinding defaults[] = {
        {SDLK_BACKSPACE, 7}, {SDLK_ESCAPE, 7}, {SDLK_RETURN, 5}, {SDLK_KP_ENTER, 5}, {SDLK_F1, 5},
        {SDLK_F2, 6},        {SDLK_SPACE, 32}, {SDLK_LEFT, 1},   {SDLK_UP, 3},       {SDLK_RIGHT, 2},
        {SDLK_DOWN, 4},      {SDLK_F8, 42},    {SDLK_F9, 35},
    };
    m_keys.assign(std::begin(defaults), std::end(defaults));
    for (int32_t d = 0; d <= 8; ++d) m_keys.push_back({SDLK_0 + d, 48 + d});
    const SDL_Keycode keypad[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                    SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
    for (int32_t d = 0; d <= 9; ++d) m_keys.push_back({keypad[d], 48 + d});
    if (qwerty) {
        const KeyBinding letters[] = {{SDLK_a, 42}, {SDLK_g, 35}, {SDLK_w, 49}, {SDLK_e, 50},
                                      {SDLK_r, 51}, {SDLK_s, 52}, {SDLK_d, 53}, {SDLK_f, 54},
                                      {SDLK_z, 55}, {SDLK_x, 56}, {SDLK_c, 57}, {SDLK_SLASH, 48}};
        m_keys.insert(m_keys.end(), std::begin(letters), std::end(letters));
    }
    const ButtonBinding buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 3},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4},
        {SDL_CONTROLLER_BUTTON_A, 5},         {SDL_CONTROLLER_BUTTON_B, 7},
        {SDL_CONTROLLER_BUTTON_X, 51},        {SDL_CONTROLLER_BUTTON_Y, 57},
        {SDL_CONTROLLER_BUTTON_START, 6},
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
    return !((key == SDLK_RETURN && code != 5) || (key == SDLK_ESCAPE && code != 7));
}

void KeyMap::bindKey(SDL_Keycode key, int32_t code) {
    // Return and escape keep select and back whatever they are named for.
    if (mayBind(key, code)) m_keys.push_back({key, code});
}

void KeyMap::bindButton(SDL_GameControllerButton button, int32_t code) {
    m_buttons.push_back({button, code});
}

void KeyMap::clearCode(int32_t code) {
    std::erase_if(m_keys, [&](const KeyBinding& b) {
        return b.code == code && b.key != SDLK_RETURN && b.key != SDLK_ESCAPE;
    });
    std::erase_if(m_buttons, [&](const ButtonBinding& b) { return b.code == code; });
}

int32_t KeyMap::codeForName(const std::string& name) {
    for (const Name& n : kNames)
        if (name == n.name) return n.code;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    return -1;
}
