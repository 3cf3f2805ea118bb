// One physics step of 50 bodies at the game's frame time of 64 ms (four substeps).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "scene/Vphob.h"
#include "scene/Vphysics.h"
#include "scene/Vsprite.h"

namespace {

constexpr fixed kOne = 0x8000;
constexpr fixed kPen = 64 * kOne; // the bodies stay in a 64 x 64 pen
constexpr int kBodies = 50;

// A body in a pen with a floor at y = 0: it drives at a constant horizontal
// speed (as the vehicles do), bounces off the walls and the floor, and pushes
// other bodies it meets. A body crossing the floor reports the moment of the
// crossing, so the solver shortens and retries those substeps.
struct PenBody : Vphob {
    fixed driveSpeed = 0;
    int64_t* integrations = nullptr;

    void integrate(int32_t t) override {
        ++*integrations;
        Vphob::integrate(t);
    }

    bool update(int32_t) override {
        fixed vx = m_velocity->x, vz = m_velocity->z;
        m_velocity->x = vx > 0 ? driveSpeed : vx < 0 ? -driveSpeed : 0;
        m_velocity->z = vz > 0 ? driveSpeed : vz < 0 ? -driveSpeed : 0;
        return hasParent();
    }

    int32_t collideWorld(int32_t t) override {
        if (m_pos->x < 0) react(kOne, 0, 0, kOne, 0);
        if (m_pos->x > kPen) react(-kOne, 0, 0, kOne, 0);
        if (m_pos->z < 0) react(0, 0, kOne, kOne, 0);
        if (m_pos->z > kPen) react(0, 0, -kOne, kOne, 0);
        if (m_pos->y >= 0) return t;
        fixed above = m_savedPos->y;
        if (above > 0 && t > 1) {
            // Crossed the floor during this substep: report when.
            return static_cast<int32_t>(static_cast<int64_t>(t) * above / (above - m_pos->y));
        }
        setPos(m_pos->x, 0, m_pos->z);
        setPosition(m_pos->x, 0, m_pos->z);
        react(0, kOne, 0, kOne / 4, kOne / 8);
        return t;
    }

    int32_t onCollide(Vphob* other, int32_t t) override {
        // Close bodies swap their horizontal velocities.
        if (distanceTo(other) < 2 * kOne) {
            fixed vx = m_velocity->x, vz = m_velocity->z;
            m_velocity->x = other->m_velocity->x;
            m_velocity->z = other->m_velocity->z;
            other->m_velocity->x = vx;
            other->m_velocity->z = vz;
        }
        return t;
    }
};

// Bodies laid out on a grid over the pen: some at rest on the floor, some
// falling from a height, most driving along x, z or both.
struct Pen {
    Ref<Vsprite> root{new Vsprite};
    Ref<Vphysics> world{new Vphysics};
    int64_t integrations = 0;

    explicit Pen(bool driving) {
        for (int i = 0; i < kBodies; ++i) {
            Ref<PenBody> b(new PenBody);
            fixed x = (i % 7) * 9 * kOne + kOne;
            fixed z = (i / 7) * 9 * kOne + kOne;
            fixed y = (i % 3) * 20 * kOne;
            b->setPosition(x, y, z);
            b->m_radius = 3 * kOne;
            b->integrations = &integrations;
            if (driving && i % 5 != 0) {
                b->driveSpeed = (3 + i % 4) * kOne;
                b->setVelocity(i % 2 ? b->driveSpeed : -b->driveSpeed, 0, i % 3 ? b->driveSpeed : 0);
            }
            root->addChild(b.get());
            world->addBody(b.get());
        }
    }
    ~Pen() {
        world->destroyBodies();
        root->destroyTree();
    }
};

void runSteps(benchmark::State& state, bool driving) {
    Pen pen(driving);
    for (int i = 0; i < 50; ++i) pen.world->step(64); // past the first drops
    pen.integrations = 0;
    for (auto _ : state) {
        pen.world->step(64);
        benchmark::ClobberMemory();
    }
    // Attempts per step: 4 when no substep is shortened.
    state.counters["attempts"] = benchmark::Counter(static_cast<double>(pen.integrations) / kBodies,
                                                    benchmark::Counter::kAvgIterations);
}

// Driving, falling and colliding bodies: pair tests, floor and wall contacts, retries.
void BM_StepDriving50(benchmark::State& state) {
    runSteps(state, true);
}
// Only falling and resting bodies: no pair tests (nothing moves horizontally).
void BM_StepFalling50(benchmark::State& state) {
    runSteps(state, false);
}

BENCHMARK(BM_StepDriving50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFalling50)->Unit(benchmark::kMicrosecond);

} // namespace
