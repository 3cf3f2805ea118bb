#pragma once
#include <cstdint>

#include "media/V3dTexture.h"
#include "runtime/Object.h"
#include "runtime/String.h"

// A material of the model package: a texture, or for an untextured material a
// colour read from the file.
class V3dMaterial : public Object {
public:
    int32_t colour = 0;
    Ref<String> name;
    uint8_t upLit = 0; // shaded as if every normal pointed straight up
    Ref<V3dTexture> texture;
};
