#pragma once
#include <cstdint>

#include "runtime/Ref.h"
#include "scene/Viewport.h"
#include "scene/Vsprite.h"
#include "shell/core/HeadlessDisplay.h"

// A root viewport of the given size connected to a headless display; the
// destructor dismantles the tree so that tests do not leak.
struct SceneFixture {
    explicit SceneFixture(int32_t width = 240, int32_t height = 320);
    ~SceneFixture();
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    // The store pixel (x, y) of the root viewport.
    uint32_t pixel(int32_t x, int32_t y) const;

    Ref<HeadlessDisplay> display;
    Ref<Viewport> root;
};

// A detached node with a box of w x h pixels at pixel offset (x, y), filled with `fill`.
Ref<Vsprite> makeBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill);
