// One physics step (64 ms, four substeps) of a full mission's bodies: the player,
// three attacking enemies, the truck, and a dozen shells in flight with their
// trails of tracer puffs, on a grass battlefield with a river. And the gun
// sight's work in an aim-mode frame: a shell's whole flight followed and each
// point projected, at the highest elevation (the longest flight).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/AssistOverlay.h"
#include "tests/game/GameWorldFixture.h"

namespace {

using namespace gametest;

constexpr int32_t kShells = 12;

int32_t shellsInFlight(Vphysics* world) {
    int32_t n = 0;
    for (Vphob* b = world->m_firstBody.get(); b; b = b->m_nextBody.get())
        n += b->m_radius == kShellRadius && b->m_gravity != 0;
    return n;
}

// A shell lobbed from above the ground at (x, z) toward the east.
void lob(GameWorldFixture& w, int32_t k) {
    Ref<Shell> s = takeShell();
    s->app = &w;
    fixed x = (150 + 7 * k) * kUnit, z = (200 + 11 * k) * kUnit;
    fixed y = heightAt(w.map.get(), x, z) + 6 * kUnit;
    s->setPosition(x, y, z);
    s->setPos(x, y, z);
    s->setScale(512);
    s->setVelocity(60 * kUnit, 12 * kUnit, (k % 3 - 1) * 10 * kUnit);
    s->assignPicture(w.lib.get(), 16);
    if (!s->m_viewMatrix) s->m_viewMatrix = new Vmat;
    w.world->addBody(s.get());
    w.view->insertByDepth(s.get());
}

void BM_MissionStep(benchmark::State& state) {
    GameWorldFixture w(260, 280);
    Tank* p = w.addPlayer(200, 256, 0x2000);
    w.placeCamera();
    w.addEnemy(320, 230, -0x2000);
    w.addEnemy(330, 260, -0x2000);
    w.addEnemy(320, 290, -0x2000);
    w.addTruck(230, 300, 0x2000);
    enemiesLeft = 20;
    int32_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p->damage = 0;
        while (shellsInFlight(w.world.get()) < kShells) lob(w, k++ % 16);
        state.ResumeTiming();
        w.world->step(64);
    }
    int32_t bodies = 0;
    for (Vphob* b = w.world->m_firstBody.get(); b; b = b->m_nextBody.get()) ++bodies;
    state.counters["bodies"] = bodies;
}
BENCHMARK(BM_MissionStep)->Unit(benchmark::kMicrosecond);

void BM_SightFlight(benchmark::State& state) {
    GameWorldFixture w;
    Tank* p = w.addPlayer(100, 256, 0x2000);
    w.placeCamera();
    p->gun->m_pitch = kGunHighest;
    p->settle();
    Ref<Vphob> probe(new Vphob());
    Ref<Vmat> camera(new Vmat()), point(new Vmat());
    int32_t substeps = 0;
    for (auto _ : state) {
        substeps = 0;
        w.view->buildCamera(camera.get());
        AssistOverlay::flyShell(p, probe.get(), [&](fixed x, fixed y, fixed z, bool) {
            fixed sx = 0, sy = 0;
            ++substeps;
            return w.view->projectPoint(x, y, z, camera.get(), point.get(), sx, sy) ||
                   point->m14 < w.view->farLimit;
        });
    }
    state.counters["substeps"] = substeps;
}
BENCHMARK(BM_SightFlight)->Unit(benchmark::kMicrosecond);

} // namespace
