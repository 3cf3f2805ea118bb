// Viewport flush over a scene of 200 filled and gradient nodes: a full redraw
// and a redraw after one node changed, at the handheld size and at four times it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "scene/Viewport.h"
#include "shell/core/HeadlessDisplay.h"

namespace {

constexpr int32_t kNodes = 200;

// A root viewport of w x h with a background and 200 overlapping boxes spread
// over it, every other one a gradient, a few of them translucent.
struct Scene {
    Scene(int32_t w, int32_t h) : display(new HeadlessDisplay), root(new Viewport) {
        root->setShell(display.get());
        root->setSize(w, h);
        root->setFillColour(0xFF202020);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        for (int32_t i = 0; i < kNodes; ++i) {
            Ref<Vsprite> node(new Vsprite);
            int32_t bw = static_cast<int32_t>(next() % static_cast<uint32_t>(w / 4)) + 8;
            int32_t bh = static_cast<int32_t>(next() % static_cast<uint32_t>(h / 4)) + 8;
            node->setSize(bw, bh);
            node->setOffsetPixels(static_cast<int32_t>(next() % static_cast<uint32_t>(w - bw)),
                                  static_cast<int32_t>(next() % static_cast<uint32_t>(h - bh)));
            uint32_t alpha = i % 7 == 0 ? 0x80u : i % 11 == 0 ? 0x60u : 0xFFu;
            node->setFillColour(alpha << 24 | (next() * 0x101u & 0xFFFFFF));
            if (i % 2) node->setGradientColour(alpha << 24 | (next() * 0x10001u & 0xFFFFFF));
            root->addChild(node.get());
            if (i == kNodes / 2) changing = node;
        }
        root->flush();
    }
    ~Scene() { root->destroyTree(); }

    Ref<HeadlessDisplay> display;
    Ref<Viewport> root;
    Ref<Vsprite> changing;
};

void fullRedraw(benchmark::State& state) {
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        scene.root->invalidateAll();
        scene.root->flush();
        scene.display->clearRecords();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void oneNodeChanged(benchmark::State& state) {
    Scene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    uint32_t colour = 0xFF000000;
    for (auto _ : state) {
        scene.changing->setFillColour(colour++);
        scene.root->flush();
        scene.display->clearRecords();
    }
}

} // namespace

BENCHMARK(fullRedraw)->Args({240, 320})->Args({960, 1280})->Unit(benchmark::kMicrosecond);
BENCHMARK(oneNodeChanged)->Args({240, 320})->Args({960, 1280})->Unit(benchmark::kMicrosecond);
