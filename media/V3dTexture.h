#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"
#include "runtime/Object.h"
#include "runtime/String.h"

// A named texture of the model package, bound later to the picture of the same
// name in the image library (sharing that picture's pixel array).
class V3dTexture : public Object {
public:
    // Binds the texture to a picture: keeps a counted copy of `pixels` and the
    // size; sizeLog2 becomes k only for a square picture of 2^k pixels a side
    // (otherwise it keeps its value).
    virtual void setPicture(const Ref<String>& pictureName, const IntArray& pixels, int32_t pictureWidth,
                            int32_t pictureHeight, int32_t isTransparent);

    Ref<String> name;
    int32_t sizeLog2 = 0;    // texels are 2^sizeLog2 square; 0 until a square power of two is bound
    int32_t coordShift = 0;  // from the file
    int32_t transparent = 0; // the bound picture is not opaque (not used when drawing)
    int32_t width = 0;
    int32_t height = 0;
    IntArray texels; // picture pixel words; empty while unbound
};
