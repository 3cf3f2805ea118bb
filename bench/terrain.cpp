// bench-links: korvane_ui
// Terrain frames: ground and sky rendered with no cache, from several cameras
// over the battlefield in build/data, at three sizes; and one region scan of a
// whole map row. For instruction counts (repeatable on a busy machine):
//   valgrind --tool=callgrind build/bench/bench_terrain --benchmark_filter='Frame/240' --benchmark_min_time=0.05
#include <benchmark/benchmark.h>

#include <filesystem>

#include "math/SineTable.h"
#include "render3d/Vterrain.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "ui/Vswf.h"

namespace {

struct Battlefield {
    Battlefield() {
        initRuntime();
        setProgramFolder(KORVANE_DATA_DIR);
        map = new VpolyTerrain();
        Ref<Vswf> reader(new Vswf());
        reader->render(map.get(), "layout", 512, 512, 13007, 64, 0);
        map->buildHeights();
    }
    Ref<VpolyTerrain> map;
};

Battlefield& battlefield() {
    static Battlefield b;
    return b;
}

struct Camera {
    fixed x, z;
    angle heading;
};
constexpr Camera kCameras[] = {{100 << 15, 256 << 15, 0x2000}, {400 << 15, 100 << 15, -0x2000},
                               {256 << 15, 480 << 15, 0}, {60 << 15, 60 << 15, 0x1000}};

void Frame(benchmark::State& state) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    Ref<Vterrain> view(new Vterrain(w, h));
    view->map = battlefield().map;
    view->focalLength = ((std::min(w, h) >> 1) * 0x1C000) >> 15;
    view->setHorizon(h / 8);
    view->m_y = 10 << 15;
    view->setSky(22933, 3381759);
    size_t camera = 0;
    IntArray target = IntArray::create(w * h);
    for (auto _ : state) {
        const Camera& c = kCameras[camera++ % 4];
        view->m_x = c.x;
        view->m_z = c.z;
        view->m_y = heightAt(view->map.get(), c.x, c.z) + 191135;
        view->setHeading(c.heading);
        view->renderColumns(target, w, h, 0, 0, w, h);
        benchmark::DoNotOptimize(target.data);
    }
    view->destroyTree();
}
BENCHMARK(Frame)->Args({240, 320})->Args({480, 640})->Args({960, 1280})->Unit(benchmark::kMillisecond);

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
