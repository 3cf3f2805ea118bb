#pragma once
#include <cstdint>

#include "media/Vilib.h"
#include "runtime/Ref.h"
#include "scene/Vphob.h"

// A puff of a shell's trail: picture 16 fading out over about 0.4 s, then back
// into the tracer pool. It takes no part in collisions (gravity 0).
class Tracer : public Vphob {
public:
    Tracer();
    ~Tracer() override;

    // Opacity 0x7000, no gravity, at (x, y, z) showing picture 16 of lib at `scale`.
    virtual void start(fixed x, fixed y, fixed z, Vilib* lib, fixed scale);
    // Fades by 2 t; once the opacity is down to 4095 the puff leaves the scene
    // for the pool and answers false.
    bool update(int32_t t) override;

    Ref<Tracer> poolNext;
};
