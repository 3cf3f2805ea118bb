#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// An 8-bit RGBA picture as the data tools handle it: row-major, straight
// (not premultiplied) alpha, four bytes per pixel in the order R, G, B, A.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    RgbaImage() = default;
    // A picture of the given size, every pixel transparent black.
    RgbaImage(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}

    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    void set(int x, int y, uint32_t rgb, uint8_t alpha = 255) {
        uint8_t* p = at(x, y);
        p[0] = uint8_t(rgb >> 16);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb);
        p[3] = alpha;
    }
    // True when every pixel has alpha 255.
    bool fullyOpaque() const {
        for (size_t i = 3; i < rgba.size(); i += 4)
            if (rgba[i] != 255) return false;
        return true;
    }
};
