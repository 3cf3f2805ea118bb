#include "tools/formats/PictureCodes.h"

#include <algorithm>

int blendModeOfAlpha(uint8_t alpha) {
    if (alpha * 8 >= 7 * 255) return 7;
    return std::min(6, (alpha * 16 + 255) / 510); // alpha × 8 / 255, rounded
}

uint8_t alphaOfBlendMode(int mode) {
    return mode >= 7 ? 255 : uint8_t((mode * 255 + 4) / 8);
}

std::vector<uint8_t> encodeAlphaRuns(const RgbaImage& image) {
    std::vector<uint8_t> codes;
    size_t count = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < count;) {
        int mode = blendModeOfAlpha(image.rgba[i * 4 + 3]);
        size_t run = 1;
        while (run < 32 && i + run < count && blendModeOfAlpha(image.rgba[(i + run) * 4 + 3]) == mode) ++run;
        codes.push_back(uint8_t(((run & 31) << 3) | size_t(mode)));
        i += run;
    }
    return codes;
}

uint16_t rgb15OfColour(uint8_t red, uint8_t green, uint8_t blue) {
    auto field = [](uint8_t v) { return unsigned(std::min(31, (v + 4) >> 3)); };
    return uint16_t((field(red) << 10) | (field(green) << 5) | field(blue));
}

namespace {

constexpr int kRingSize = 106;
constexpr uint8_t kLongTransparentRun = 134;  // followed by ((n - 16) << 3) | blend level, n = 16-47
constexpr uint8_t kShortTransparentRun = 134; // + n for n = 1-15
constexpr uint8_t kBlendLevel = 127;          // + b for b = 1-6
constexpr uint8_t kRingEntry = 150;           // + ring slot

class RawEncoder {
public:
    std::vector<uint8_t> out;
    int level = 0; // the decoder's current blend level b

    // A colour code: a ring entry when the ring holds the colour, else the two
    // bytes, which the decoder also writes into the ring.
    void colour(uint16_t rgb15) {
        int filled = std::min(m_written, kRingSize);
        for (int slot = 0; slot < filled; ++slot)
            if (m_ring[slot] == rgb15) {
                out.push_back(uint8_t(kRingEntry + slot));
                return;
            }
        out.push_back(uint8_t(rgb15 >> 8));
        out.push_back(uint8_t(rgb15 & 0xFF));
        m_ring[m_next] = rgb15;
        m_next = (m_next + 1) % kRingSize;
        ++m_written;
    }

    // Transparent run codes for n pixels; long-run codes set the blend level to
    // levelAfter.
    void transparentRun(size_t n, int levelAfter) {
        while (n > 0) {
            if (n >= 16) {
                size_t k = std::min<size_t>(n, 47);
                out.push_back(kLongTransparentRun);
                out.push_back(uint8_t(((k - 16) << 3) | size_t(levelAfter)));
                level = levelAfter;
                n -= k;
            } else {
                out.push_back(uint8_t(kShortTransparentRun + n));
                n = 0;
            }
        }
    }

    void blendLevel(int b) {
        out.push_back(uint8_t(kBlendLevel + b));
        level = b;
    }

private:
    uint16_t m_ring[kRingSize] = {};
    int m_next = 0;
    int m_written = 0;
};

// The colour to store for an explicit pixel of blend level b so that the decoder's
// scaling (1/8, 1/4, 1/2, 1/2, 3/4, 3/4 for b = 1-6) gives colour × b/8.
uint16_t compensated(uint16_t rgb15, int b) {
    if (b != 3 && b != 5) return rgb15;
    uint16_t result = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        int q = (rgb15 >> shift) & 31;
        // b = 3: want 3q (in 8-bit steps of the expanded colour), decoder gives 4q'.
        // b = 5: want 5q, decoder gives 6q'.
        int stored = b == 3 ? (3 * q + 2) / 4 : (5 * q + 3) / 6;
        result = uint16_t(result | (std::min(31, stored) << shift));
    }
    return result;
}

} // namespace

std::vector<uint8_t> encodeRawPicture(const RgbaImage& image, RawPictureReport* report) {
    size_t count = size_t(image.width) * size_t(image.height);
    std::vector<int> modes(count);
    std::vector<uint16_t> colours(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        modes[i] = blendModeOfAlpha(p[3]);
        colours[i] = rgb15OfColour(p[0], p[1], p[2]);
    }
    RawEncoder encoder;
    int softened = 0;
    auto explicitPixel = [&](size_t i, int b) {
        if (encoder.level != b) encoder.blendLevel(b);
        encoder.colour(compensated(colours[i], b));
    };
    for (size_t i = 0; i < count;) {
        int mode = modes[i];
        if (mode == 7) {
            encoder.colour(colours[i]);
            ++i;
            continue;
        }
        if (mode != 0) { // a translucent pixel: blend level code and explicit pixel
            encoder.blendLevel(mode);
            encoder.colour(compensated(colours[i], mode));
            ++i;
            continue;
        }
        size_t n = 1;
        while (i + n < count && modes[i + n] == 0) ++n;
        if (i + n == count) { // trailing run: the final code follows
            encoder.transparentRun(n, 0);
            break;
        }
        int next = modes[i + n];
        if (next != 7) {
            encoder.transparentRun(n, next);
            explicitPixel(i + n, next);
            i += n + 1;
        } else if (n >= 2 && (encoder.level == 0 || n - 1 >= 16)) {
            // The run's last pixel is the explicit pixel, at blend level 0.
            encoder.transparentRun(n - 1, 0);
            encoder.colour(0);
            i += n;
        } else {
            encoder.transparentRun(n, 6);
            explicitPixel(i + n, 6);
            ++softened;
            i += n + 1;
        }
    }
    encoder.out.push_back(kLongTransparentRun); // as the last byte: the end of the picture
    if (report) report->softenedPixels = softened;
    return std::move(encoder.out);
}
