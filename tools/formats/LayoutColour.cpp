/*
 * Translates between fill colours and ground classes with heights; colourForClass builds colours
 * that groundClassOf and heightByteOf read back as the same class and height.
 */
#include "tools/formats/LayoutColour.h"

namespace {

// Indexed by GroundClass, so the order must follow the enum.
const char* const classNames[] = {"water", "marsh", "grass", "heath", "field", "road", "wheat"};

} // namespace

int groundClassOf(uint32_t colour) {
    // bool turns any non-zero channel into 1: 0x202800 has red and green, so index 6, wheat, and
    // its height byte is 0x28 = 40.
    bool r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    static const int byChannels[8] = {
        // index = r << 2 | g << 1 | b
        5, 0, 2, 1, 4, 3, 6, 5,
    };
    return byChannels[(r << 2) | (g << 1) | b];
}

int heightByteOf(uint32_t colour) {
    if (colour & 0xFF) return colour & 0xFF;
    if ((colour >> 8) & 0xFF) return (colour >> 8) & 0xFF;
    return (colour >> 16) & 0xFF;
}

uint32_t colourForClass(int groundClass, int heightByte) {
    // A height of 0 would empty a channel and change the class: marsh would become 0x002000, which
    // reads as grass.
    if (heightByte < 1 || heightByte > 255) return 0;
    uint32_t h = heightByte;
    switch (groundClass) {
    case GroundWater:
        return h;
    case GroundMarsh:
        return 0x002000 | h;
    case GroundGrass:
        return h << 8;
    case GroundHeath:
        return 0x400000 | h;
    case GroundField:
        return h << 16;
    case GroundRoad:
        return 0x404000 | h;
    case GroundWheat:
        return 0x200000 | (h << 8);
    default:
        return 0;
    }
}

int groundClassNamed(const std::string& word) {
    for (int i = 0; i < 7; ++i)
        if (word == classNames[i]) return i;
    return -1;
}

const char* groundClassName(int groundClass) {
    return groundClass >= 0 && groundClass < 7 ? classNames[groundClass] : "?";
}
