// Picture decoding and drawing: every picture of the game's archive, and draw on
// its fast path, scaled and faded (items are destination pixels).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "media/Vilib.h"
#include "runtime/Files.h"

namespace {

// The library is opened outside the timed loop, so reading its table is not measured. Each picture
// is freed before it is fetched, so that the fetch has to decode it again. Entry 0 is skipped: it
// holds the shared JPEG header, not a picture.
void decodeWholeArchive(benchmark::State& state) {
    if (!std::filesystem::exists(KORVANE_DATA_DIR "/app0.bin")) {
        state.SkipWithError("no archive in the data folder");
        return;
    }
    setProgramFolder(KORVANE_DATA_DIR);
    Ref<Vilib> library(new Vilib(nullptr, String::fromCString("app")));
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int32_t i = 1; i < library->entryCount; ++i) {
            library->freePicture(i);
            Ref<Vpicture> picture = library->getPicture(i);
            pixels += picture->pixels.length;
        }
    }
    state.counters["pictures"] = library->entryCount;
    // The pixel total already spans all iterations, so it is not multiplied by their number.
    state.SetItemsProcessed(pixels);
}
BENCHMARK(decodeWholeArchive)->Unit(benchmark::kMillisecond);

// A 240 x 320 picture with translucent and transparent runs (or all opaque).
Ref<Vpicture> benchPicture(bool opaque) {
    Ref<Vpicture> p(new Vpicture());
    p->width = 240;
    p->height = 320;
    p->opaque = opaque ? 1 : 0;
    p->pixels = IntArray::create(240 * 320);
    std::mt19937 random(5);
    for (int k = 0; k < 240 * 320; ++k) {
        // The top three bits hold the opacity: 0 transparent, 4 translucent, 7 opaque. Runs are 40
        // pixels long, so k = 100 falls in run 2 and gets 4. Six runs fill a row, which makes the
        // pattern vertical stripes.
        uint32_t mode = opaque ? 7 : (k / 40) % 3 == 0 ? 0 : (k / 40) % 3 == 1 ? 7 : 4;
        p->pixels[k] = static_cast<int32_t>(mode << 29 | (random() & 0xFFFFFF));
    }
    return p;
}

void drawPicture(benchmark::State& state, bool opaque, fixed scale, fixed fade, bool reference = false) {
    Ref<Vpicture> picture = benchPicture(opaque);
    IntArray frame = IntArray::create(240 * 320);
    for (int k = 0; k < frame.length; ++k) frame[k] = static_cast<int32_t>(0xFF404040);
    // The drawn size in whole pixels, with 0x8000 as full scale: 0x6000 gives 180 x 240, or 43200
    // items per draw.
    int32_t w = static_cast<int32_t>((240LL * scale) >> 15), h = static_cast<int32_t>((320LL * scale) >> 15);
    // A scale above one would otherwise reach past the 240 x 320 frame.
    if (w > 240) w = 240;
    if (h > 320) h = 320;
    for (auto _ : state) {
        if (reference) {
            picture->drawReference(frame, 240, 320, 0, 0, w, h, 0, 0, scale, 10, fade);
        } else {
            picture->draw(frame, 240, 320, 0, 0, w, h, 0, 0, scale, 10, fade);
        }
        benchmark::DoNotOptimize(frame.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK_CAPTURE(drawPicture, fastPath, true, 0x8000, 0x8000);
BENCHMARK_CAPTURE(drawPicture, blended, false, 0x8000, 0x8000);
BENCHMARK_CAPTURE(drawPicture, scaled, false, 0x6000, 0x8000);
BENCHMARK_CAPTURE(drawPicture, faded, false, 0x8000, 0x4000);
// The plain pixel-by-pixel path, for comparison.
BENCHMARK_CAPTURE(drawPicture, fastPathReference, true, 0x8000, 0x8000, true);
// Same picture, scale and fade as the faded case, so the two rates compare directly.
BENCHMARK_CAPTURE(drawPicture, fadedReference, false, 0x8000, 0x4000, true);

} // namespace
