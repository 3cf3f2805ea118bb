// Terrain frames: ground and sky rendered with no cache, from four cameras over
// the battlefield in build/data, at three sizes, on 1, 2, 4 and 8 threads and on
// the default count (the cores this process may use, at most 8; the last number of
// the name is the thread count, 0 for the default). Each iteration draws one frame
// from each camera; the time shown is per frame, and `speedup` is the one-thread
// time of the same size over this one (when both ran in the same process). Also one
// region scan of a whole map row.
//
// For instruction counts (repeatable on a busy machine), one thread:
//   valgrind --tool=callgrind build/bench/bench_terrain --benchmark_filter='^Frame/240/320/1/'
//   --benchmark_min_time=0.5
// and divide renderColumns' inclusive count, less the one-off table builds it calls on
// the first frame (in cellTable and regionSquares), by its calls
// (callgrind_annotate --tree=caller --inclusive=yes). A shorter run holds a frame or
// two, mostly the table builds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "game/Battlefield.h"
#include "math/SineTable.h"
#include "render3d/Vterrain.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "scene/RenderWorkers.h"
#include "shell/core/RenderThreads.h"

namespace {

struct Battlefield {
    Battlefield() {
        initRuntime();
        setProgramFolder(KORVANE_DATA_DIR);
        map = loadBattlefieldMap();
        library = new Vilib(nullptr, String::fromCString("app"));
        dressBattlefield(map.get(), library.get(), 0);
    }
    Ref<VpolyTerrain> map;
    Ref<Vilib> library;
};

Battlefield& battlefield() {
    static Battlefield b;
    return b;
}

struct Camera {
    fixed x, z;
    angle heading;
};
constexpr Camera kCameras[] = {{100 << 15, 256 << 15, 0x2000},
                               {400 << 15, 100 << 15, -0x2000},
                               {256 << 15, 480 << 15, 0},
                               {60 << 15, 60 << 15, 0x1000}};

// The best per-frame time of each size on one thread, for the speed-ups.
std::map<std::pair<int64_t, int64_t>, double>& oneThreadTimes() {
    static std::map<std::pair<int64_t, int64_t>, double> times;
    return times;
}

// Full frames from the four cameras, each rendered from scratch (no cached ground
// line), through the fast path (on state.range(2) threads, 0 for the default count)
// or the reference.
void frames(benchmark::State& state, bool reference) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    const int32_t threads =
        state.range(2) > 0 ? static_cast<int32_t>(state.range(2)) : defaultRenderThreads();
    Ref<Vterrain> view(new Vterrain(w, h));
    view->map = battlefield().map;
    view->library = battlefield().library;
    view->focalLength = ((std::min(w, h) >> 1) * 0x1C000) >> 15;
    view->m_y = 10 << 15;
    fitTerrainSky(view.get());
    if (threads > 1) view->renderWorkers = new RenderWorkers(threads);
    IntArray target = IntArray::create(w * h);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const Camera& c : kCameras) {
            view->m_x = c.x;
            view->m_z = c.z;
            view->m_y = heightAt(view->map.get(), c.x, c.z) + kTerrainCameraHeight;
            view->setHeading(c.heading);
            std::fill(view->columnTop.data, view->columnTop.data + w, int16_t{0});
            if (reference)
                view->renderColumnsReference(target, w, h, 0, 0, w, h);
            else
                view->renderColumns(target, w, h, 0, 0, w, h);
            benchmark::DoNotOptimize(target.data);
        }
        const double perFrame =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            std::size(kCameras);
        state.SetIterationTime(perFrame);
        best = std::min(best, perFrame);
    }
    state.counters["threads"] = threads;
    if (!reference) {
        double& oneThread = oneThreadTimes()[{w, h}];
        if (threads == 1 && (oneThread == 0 || best < oneThread)) oneThread = best;
        if (oneThread > 0) state.counters["speedup"] = oneThread / best;
    }
    view->destroyTree();
}

void Frame(benchmark::State& state) {
    frames(state, false);
}
void FrameReference(benchmark::State& state) {
    frames(state, true);
}
BENCHMARK(Frame)
    ->ArgsProduct({{240}, {320}, {1, 2, 4, 8, 0}})
    ->ArgsProduct({{480}, {640}, {1, 2, 4, 8, 0}})
    ->ArgsProduct({{960}, {1280}, {1, 2, 4, 8, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FrameReference)
    ->Args({240, 320, 1})
    ->Args({480, 640, 1})
    ->Args({960, 1280, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void RegionRowScan(benchmark::State& state) {
    VpolyTerrain* map = battlefield().map.get();
    int32_t row = 0;
    for (auto _ : state) {
        fixed z = (row++ & 511) << 15;
        int32_t sum = 0;
        for (fixed x = 0; x < (512 << 15); x += 0x2000) sum += map->regionFast(x, z);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RegionRowScan)->Unit(benchmark::kMicrosecond);

} // namespace
