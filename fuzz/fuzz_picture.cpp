// libFuzzer target: a picture's optimised draw against its plain reference draw.
// The bytes are read as 32-bit words: the picture's size and pixel words (any
// blend mode and run count), whether it is marked opaque, then draws, each with a
// position, scale, depth, fade and a rectangle inside the picture's screen area
// (as callers cut it). Both draws go into twin frames over the same background;
// any difference aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzWords.h"
#include "media/Vpicture.h"

namespace {
constexpr int32_t kStride = 48, kRows = 40;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWords in{data, size};
    Ref<Vpicture> picture(new Vpicture());
    const int32_t w = in.pick(1, 40), h = in.pick(1, 40);
    picture->width = static_cast<int16_t>(w);
    picture->height = static_cast<int16_t>(h);
    picture->opaque = (in.next() & 3) == 0 ? 1 : 0;
    picture->pixels = IntArray::create(w * h);
    for (int32_t k = 0; k < w * h; ++k) {
        int32_t word = in.next();
        if (picture->opaque) word |= static_cast<int32_t>(0xE0000000u); // opaque pictures hold mode 7 only
        picture->pixels[k] = word;
    }
    IntArray fast = IntArray::create(kStride * kRows), reference = IntArray::create(kStride * kRows);
    for (int32_t k = 0; k < kStride * kRows; ++k)
        fast[k] = reference[k] = static_cast<int32_t>(0x9E3779B9u * static_cast<uint32_t>(k + 1));
    static constexpr fixed kScales[] = {0x8000, 0x4000, 0x10000, 0x6000, 0x13333};
    static constexpr fixed kFades[] = {0x8000, 0x4000, 0x1000, 0x7800, 0x2345, 0x8800, 0};
    for (int draw = 0; draw < 8 && in.more(); ++draw) {
        const uint32_t choice = static_cast<uint32_t>(in.next());
        const fixed scale = choice & 1 ? kScales[(choice >> 1) % 5] : in.pick(1, 0x40000);
        const fixed fade = choice & 16 ? kFades[(choice >> 5) % 7] : in.pick(0, 0x10000);
        const int32_t depth = in.pick(-300, 600);
        const fixed px = in.pick(-0x40000, 0x180000), py = in.pick(-0x40000, 0x140000);
        // The screen area the picture covers, cut to the frame, then a part of it.
        const int64_t right = px + static_cast<int64_t>(w) * scale,
                      bottom = py + static_cast<int64_t>(h) * scale;
        auto cell = [](int64_t v) { return static_cast<int32_t>((v + 0x7FFF) >> 15); };
        int32_t x0 = std::max(0, cell(px)), y0 = std::max(0, cell(py));
        int32_t x1 = std::min(kStride, cell(right)), y1 = std::min(kRows, cell(bottom));
        if (x0 < x1 && (choice & 0x1000)) x0 = in.pick(x0, x1 - 1);
        if (y0 < y1 && (choice & 0x2000)) y1 = in.pick(y0 + 1, y1);
        const int32_t a = picture->draw(fast, kStride, kRows, x0, y0, x1, y1, px, py, scale, depth, fade);
        const int32_t b =
            picture->drawReference(reference, kStride, kRows, x0, y0, x1, y1, px, py, scale, depth, fade);
        if (a != b || !std::equal(fast.data, fast.data + kStride * kRows, reference.data)) {
            std::fprintf(stderr, "draw and drawReference differ (scale %d fade %d depth %d)\n", scale, fade,
                         depth);
            std::abort();
        }
    }
    return 0;
}
