#pragma once
#include <cstdint>
#include <string>

#include "media/Vilib.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Ref.h"
#include "shell/core/HeadlessDisplay.h"

// The game's content loaded from a data folder the way the game loads it: the
// picture archive "app", the model package "p3d" with every texture bound by name,
// and (when asked for) the ground built from "layout" as a mission builds it.
class PreviewContent {
public:
    ~PreviewContent();

    // Loads archive and models from `folder`; with `ground` also the battlefield,
    // its region pictures taken from the ground set starting at `groundBase` (0, or
    // 9 for the second set). False with a message naming the missing or broken file.
    bool load(const std::string& folder, bool ground, int32_t groundBase, std::string& error);

    // The flat grass nearest the middle of a start strip, accepted as the
    // game's start search accepts places (grass, slope below a third) but by a fixed
    // scan, so every run picks the same place. `west` is the strip x 41..241, else
    // x 271..471. False when the strip has no acceptable place.
    bool findStart(bool west, fixed& x, fixed& z) const;

    Ref<HeadlessDisplay> display;
    Ref<Vilib> library;
    Ref<VpolyTerrain> map;
    int32_t groundBase = 0;
};
