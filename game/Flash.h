#pragma once
#include <cstdint>

#include "runtime/Ref.h"
#include "scene/Vphob.h"

// The muzzle flash: pictures 16 to 28 at one per 2048 time units (about 62 ms),
// then back into the flash pool. It stays where it was fired and takes no part
// in collisions (gravity 0).
class Flash : public Vphob {
public:
    Flash();
    ~Flash() override;

    // Advances the animation; false once the last picture is over.
    bool update(int32_t t) override;

    int32_t clock = 0;
    Ref<Flash> poolNext;
};
