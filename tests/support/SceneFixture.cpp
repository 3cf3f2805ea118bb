/*
 * Wires a viewport to a headless display, giving it the shell before its size, and reads pixels
 * back row by row: (3, 2) at width 240 is index 483.
 */
#include "SceneFixture.h"

SceneFixture::SceneFixture(int32_t width, int32_t height) : display(new HeadlessDisplay), root(new Viewport) {
    root->setShell(display.get());
    root->setSize(width, height);
}

SceneFixture::~SceneFixture() {
    root->destroyTree();
}

uint32_t SceneFixture::pixel(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(root->m_store[y * root->m_width + x]);
}

Ref<Vsprite> makeBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill) {
    Ref<Vsprite> node(new Vsprite);
    node->setSize(w, h);
    node->setOffsetPixels(x, y);
    node->setFillColour(fill);
    return node;
}
