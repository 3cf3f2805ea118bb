/*
 * Translates SDL events into calls on the game's input and tells the caller, through the reply,
 * when the window itself must switch full screen or draw again. Keys and buttons become game codes
 * through the key map, mouse points through the caller's function. SDL reports a typed key as a
 * press and then as text, so keyDown leaves a flag that decides whether the text after it is
 * dropped. The key map and the input are held by reference and must outlive this object.
 */
#include "shell/sdl/DesktopInput.h"

#include "game/InputSink.h"
#include "scene/GameKeys.h"

DesktopInput::DesktopInput(const KeyMap& keys, InputSink& input, ToGame toGame, int32_t autoSizeScale)
    : m_keys(keys), m_input(input), m_toGame(std::move(toGame)), m_autoSizeScale(autoSizeScale) {}

DesktopInput::Reply DesktopInput::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (!m_quitting) {
            m_quitting = true;
            m_input.stop();
        }
        return Reply::Nothing;
    case SDL_KEYDOWN:
        return keyDown(e.key);
    case SDL_KEYUP: {
        const int32_t code = m_keys.codeForKey(e.key.keysym.sym);
        if (code > 0) m_input.release(code);
        return Reply::Nothing;
    }
    case SDL_TEXTINPUT:
        text(e.text.text);
        return Reply::Nothing;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            int32_t gx = 0, gy = 0;
            m_toGame(e.button.x, e.button.y, gx, gy);
            m_input.tap(gx, gy, e.type == SDL_MOUSEBUTTONDOWN);
        }
        return Reply::Nothing;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int32_t code = m_keys.codeForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
        if (code <= 0) return Reply::Nothing;
        if (e.type == SDL_CONTROLLERBUTTONDOWN)
            m_input.press(code);
        else
            m_input.release(code);
        return Reply::Nothing;
    }
    case SDL_WINDOWEVENT:
        return windowEvent(e.window);
    default:
        return Reply::Nothing;
    }
}

DesktopInput::Reply DesktopInput::keyDown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        m_dropText = true;
        return key.repeat ? Reply::Nothing : Reply::ToggleFullscreen;
    }
    const int32_t code = m_keys.codeForKey(sym);
    // Set anew at each press that gets here, so a flag left by a key that typed nothing, such as
    // F11, does not swallow the text of the next unmapped key.
    m_dropText = code > 0;
    if (code > 0) m_input.press(code);
    return Reply::Nothing;
}

void DesktopInput::text(const char* typed) {
    if (m_dropText) {
        m_dropText = false;
        return;
    }
    // SDL's text is UTF-8, so a character outside ASCII takes two or more bytes and is dropped
    // here, as is empty text.
    if (!typed[0] || typed[1]) return; // one 8-bit character, as the handheld's character message
    char c = typed[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    m_input.keystroke(static_cast<signed char>(c));
}

DesktopInput::Reply DesktopInput::windowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_input.keystroke(kSoft);
        return Reply::Nothing;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (m_autoSizeScale > 0 && window.data1 > 0 && window.data2 > 0) {
            // Whole division drops the remainder: a 500 x 641 window at scale 2 asks for 250 x
            // 320. One 127 wide would give 63, so the game keeps its size.
            const int32_t w = window.data1 / m_autoSizeScale, h = window.data2 / m_autoSizeScale;
            if (w >= 64 && h >= 64) m_input.resize(w, h);
        }
        return Reply::Present;
    case SDL_WINDOWEVENT_EXPOSED:
        return Reply::Present;
    default:
        return Reply::Nothing;
    }
}
