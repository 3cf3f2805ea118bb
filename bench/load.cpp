// bench-links: korvane_ui
// Loading: the battlefield drawing read into a ground map, crossings added to a
// map the fast way and the plain way (items are crossings), the height grid
// smoothed both ways, the model package and the picture archive's table, all from
// the game's files in build/data. For
// instruction counts on a busy machine, run one under callgrind:
//   valgrind --tool=callgrind build/bench/bench_load --benchmark_filter=ReadBattlefield
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "media/ModelPackage.h"
#include "media/Vilib.h"
#include "render3d/HeightGridSmoothing.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "ui/Vswf.h"

namespace {

bool haveData(benchmark::State& state, const char* file) {
    if (std::filesystem::exists(std::filesystem::path(KORVANE_DATA_DIR) / file)) {
        setProgramFolder(KORVANE_DATA_DIR);
        initRuntime();
        return true;
    }
    state.SkipWithError("no game data in the data folder");
    return false;
}

void ReadBattlefield(benchmark::State& state) {
    if (!haveData(state, "layout")) return;
    int32_t records = 0;
    for (auto _ : state) {
        Ref<VpolyTerrain> map(new VpolyTerrain());
        Ref<Vswf> reader(new Vswf());
        reader->render(map.get(), "layout", 512, 512, 13007, 64, 0);
        records = map->rowStart[512];
        map->destroyTree();
    }
    state.counters["records"] = records;
}
BENCHMARK(ReadBattlefield)->Unit(benchmark::kMicrosecond);

// Crossings in rows and at x drawn at random, as a hostile drawing adds them: every
// insertion the plain way moves the free gap across much of the store.
void Crossings(benchmark::State& state, bool reference) {
    const auto count = static_cast<int32_t>(state.range(0));
    struct Crossing {
        int32_t x, row, nextX;
        bool first;
    };
    std::mt19937 random(5);
    std::vector<Crossing> crossings(static_cast<size_t>(count));
    for (Crossing& c : crossings) {
        c.row = static_cast<int32_t>(random() % 512);
        c.x = static_cast<int32_t>(random() % 8192);
        c.nextX = c.x + static_cast<int32_t>(random() % 64) - 32;
        c.first = random() % 2;
    }
    initRuntime();
    for (auto _ : state) {
        Ref<VpolyTerrain> map(new VpolyTerrain());
        map->initMap(512, 512, 13007, 64);
        for (const Crossing& c : crossings) {
            if (reference)
                map->addEdgeReference(c.x, c.row, c.nextX, 0, 1, c.first);
            else
                map->addEdge(c.x, c.row, c.nextX, 0, 1, c.first);
        }
        benchmark::DoNotOptimize(map->closeEdges());
        map->destroyTree();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(Crossings, fast, false)->Arg(8192)->Arg(65536)->Arg(260000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crossings, reference, true)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);

// One smoothing of the battlefield's height grid: row by row as buildHeights does
// it, and through the two transposing passes it is tested against.
void SmoothHeights(benchmark::State& state, bool reference) {
    if (!haveData(state, "layout")) return;
    Ref<VpolyTerrain> map(new VpolyTerrain());
    Ref<Vswf> reader(new Vswf());
    reader->render(map.get(), "layout", 512, 512, 13007, 64, 0);
    map->buildHeights();
    ByteArray scratch = ByteArray::create(65536);
    for (auto _ : state) {
        if (reference)
            map->smooth(map->heights, scratch);
        else
            smoothHeightGrid(map->heights.data);
        benchmark::ClobberMemory();
    }
    map->destroyTree();
}
BENCHMARK_CAPTURE(SmoothHeights, rowByRow, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SmoothHeights, transposing, true)->Unit(benchmark::kMicrosecond);

void LoadModels(benchmark::State& state) {
    if (!haveData(state, "p3d.bin")) return;
    for (auto _ : state) loadModels(String::fromCString("p3d"), nullptr);
    int32_t models = 0;
    for (V3dModel* model = modelList.get(); model; model = model->next.get()) ++models;
    state.counters["models"] = models;
    initRuntime();
}
BENCHMARK(LoadModels)->Unit(benchmark::kMicrosecond);

// The archive opened: its table read and entry 0 (the shared JPEG header) decoded.
void OpenArchive(benchmark::State& state) {
    if (!haveData(state, "app0.bin")) return;
    int32_t entries = 0;
    for (auto _ : state) {
        Ref<Vilib> library(new Vilib(nullptr, String::fromCString("app")));
        entries = library->entryCount;
    }
    state.counters["entries"] = entries;
}
BENCHMARK(OpenArchive)->Unit(benchmark::kMicrosecond);

} // namespace
