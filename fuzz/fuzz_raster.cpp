// libFuzzer target: the triangle rasterizer's fast path against its plain reference.
// The bytes are read as 32-bit words: a texture choice and a clip rectangle, then
// up to 24 faces, each either three camera-space vertices for drawTriangle or three
// screen vertices for fillTriangle. Both paths draw into twin frames over the same
// background; any pixel, depth entry or split count that differs aborts.
//
// The frame is small and a face may split only 128 times (the splitting is the
// same code in both paths; what differs is the fill), so that one run is cheap
// and the fuzzer tries many faces a second.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzWords.h"
#include "render3d/TriangleRasterizer.h"

namespace {
constexpr int32_t kWidth = 48, kHeight = 40;
constexpr uint32_t kSplitBudget = 128;
constexpr int kMostFaces = 24;
constexpr int32_t kLargestTextureLog2 = 9;

// A texture of 2^log2 x 2^log2 texels, each different from its neighbours, made once.
const int32_t* texture(int32_t log2) {
    static std::array<std::vector<int32_t>, kLargestTextureLog2 + 1> made;
    std::vector<int32_t>& texels = made[static_cast<size_t>(log2)];
    if (texels.empty()) {
        texels.resize(size_t{1} << (2 * log2));
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<int32_t>(0x01000193u * (i + 1));
    }
    return texels.data();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWords in{data, size};
    std::vector<int32_t> fastPixels(kWidth * kHeight), refPixels;
    std::vector<int16_t> fastDepth(kWidth * kHeight), refDepth;
    for (size_t i = 0; i < fastPixels.size(); ++i) {
        fastPixels[i] = static_cast<int32_t>(0x9E3779B9u * static_cast<uint32_t>(i + 1));
        fastDepth[i] = static_cast<int16_t>((i * 2654435761u) >> 17);
    }
    refPixels = fastPixels;
    refDepth = fastDepth;
    TriangleRasterizer fast, ref;
    fast.setTarget(fastPixels.data(), fastDepth.data(), kWidth, kHeight);
    ref.setTarget(refPixels.data(), refDepth.data(), kWidth, kHeight);
    const int32_t focal = in.pick(1, 600);
    const fixed centreX = in.next() % (2 * kWidth << 15), centreY = in.next() % (2 * kHeight << 15);
    fast.setProjection(focal, centreX, centreY);
    ref.setProjection(focal, centreX, centreY);
    const int32_t left = in.pick(0, kWidth), top = in.pick(0, kHeight);
    const int32_t right = in.pick(left, kWidth), bottom = in.pick(top, kHeight);
    fast.setClip(left, top, right, bottom);
    ref.setClip(left, top, right, bottom);
    fast.setSplitBudget(kSplitBudget);
    ref.setSplitBudget(kSplitBudget);

    for (int face = 0; face < kMostFaces && in.more(); ++face) {
        const int32_t kind = in.next();
        if ((kind & 7) == 0) { // a new look for the faces that follow
            const int32_t log2 = in.pick(0, kLargestTextureLog2), shift = in.pick(0, 26 - log2);
            if (kind & 8) {
                const int32_t colour = in.next();
                fast.setFlatColour(colour);
                ref.setFlatColour(colour);
            } else {
                fast.setTexture(texture(log2), log2, shift);
                ref.setTexture(texture(log2), log2, shift);
            }
            continue;
        }
        // Coordinates mostly near the view, sometimes anywhere in 32 bits.
        const bool wide = (kind & 0x30) == 0x30;
        auto coordinate = [&](int32_t reach) { return wide ? in.next() : in.next() % reach; };
        if (kind & 1) {
            ScreenVertex v[3];
            for (ScreenVertex& p : v) {
                p.x = coordinate(64 << 15);
                p.y = coordinate(64 << 15);
                p.z = coordinate(200 << 15);
                p.s = coordinate(1 << 24);
                p.t = coordinate(1 << 24);
                p.shade = coordinate(1 << 23);
                const ProjectedPoint q = fast.project(p.x, p.y, p.z);
                p.sx = q.sx;
                p.sy = q.sy;
                p.invZ = q.invZ;
            }
            fast.drawTriangle(v[0], v[1], v[2]);
            ref.drawTriangleReference(v[0], v[1], v[2]);
        } else {
            FillVertex v[3];
            for (FillVertex& p : v) {
                p.sx = coordinate((kWidth + 16) << 15) - (8 << 15);
                p.sy = coordinate((kHeight + 16) << 15) - (8 << 15);
                p.z = coordinate(300 << 15);
                p.s = coordinate(1 << 24);
                p.t = coordinate(1 << 24);
                p.shade = coordinate(1 << 23);
            }
            fast.fillTriangle(v[0], v[1], v[2]);
            ref.fillTriangleReference(v[0], v[1], v[2]);
        }
    }
    if (fastPixels != refPixels || fastDepth != refDepth || fast.splitCount() != ref.splitCount()) {
        for (size_t i = 0; i < fastPixels.size(); ++i)
            if (fastPixels[i] != refPixels[i] || fastDepth[i] != refDepth[i]) {
                std::fprintf(stderr, "fast and reference rasterizer differ at %d,%d\n",
                             static_cast<int>(i % kWidth), static_cast<int>(i / kWidth));
                break;
            }
        std::abort();
    }
    return 0;
}
