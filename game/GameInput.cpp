/*
 * Turns outside input into calls and field writes on one Viewport: key codes go to keyDown and
 * keyUp, and a tap becomes a position plus the fire key.
 */
#include "game/GameInput.h"

#include "scene/GameKeys.h"
#include "scene/Viewport.h"

void GameInput::press(int32_t code) {
    m_frame.tapX = 0;
    m_frame.tapY = 0;
    m_frame.keyDown(code);
}

void GameInput::release(int32_t code) {
    m_frame.keyUp(code);
}

void GameInput::keystroke(int32_t code) {
    m_frame.keyDown(code);
    m_frame.keyUp(code);
}

void GameInput::tap(int32_t x, int32_t y, bool down) {
    m_frame.tapX = x;
    m_frame.tapY = y;
    if (down)
        m_frame.keyDown(kFire);
    else
        m_frame.keyUp(kFire);
}

void GameInput::stop() {
    m_frame.m_stopped = 1;
}

void GameInput::resize(int32_t w, int32_t h) {
    m_frame.setSize(w, h);
}
