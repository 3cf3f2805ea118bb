/*
 * Binds a texture to a picture's pixels, name and size.
 */
#include "media/V3dTexture.h"

void V3dTexture::setPicture(const Ref<String>& pictureName, const IntArray& pixels, int32_t pictureWidth,
                            int32_t pictureHeight, int32_t isTransparent) {
    name = pictureName;
    texels = pixels;
    width = pictureWidth;
    height = pictureHeight;
    transparent = isTransparent;
    // Powers of two share no bit with the number below: 64 & 63 is 0, 96 & 95 is 64.
    if (pictureWidth == pictureHeight && pictureWidth > 0 && (pictureWidth & (pictureWidth - 1)) == 0) {
        int32_t k = 0;
        while ((1 << k) < pictureWidth) ++k;
        sizeLog2 = k;
    }
}
