/*
 * Times the fixed-point matrix, vector, square root, arc sine and random number routines, one call
 * per iteration. Operands are constants or come from a fixed seed before the timed loop, so runs
 * are comparable. Results pass through DoNotOptimize, or the compiler could drop the unused work.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "math/Fixed.h"
#include "math/Random.h"
#include "math/Vector.h"
#include "math/Vmat.h"
#include "runtime/Clock.h"
#include "runtime/Ref.h"
#include "runtime/Runtime.h"

namespace {

std::vector<fixed> seededValues(size_t n, fixed limit) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<fixed> pick(-limit, limit);
    std::vector<fixed> values(n);
    for (auto& v : values) v = pick(rng);
    return values;
}

// A camera-like chain: one product per node per frame.
void BM_MulEntries(benchmark::State& state) {
    initRuntime();
    Ref<Vmat> m = new Vmat();
    Ref<Vmat> n = new Vmat();
    n->rotateY(0x0123);
    n->rotateX(0x0456);
    n->translate(0x10000, 0x8000, -0x20000);
    for (auto _ : state) {
        // Starting again from the identity gives each product the same operands; otherwise the
        // entries would build up over the iterations.
        m->setIdentity();
        m->mul(n.get());
        benchmark::DoNotOptimize(m->m0);
    }
}
BENCHMARK(BM_MulEntries);

void BM_TransformPoint(benchmark::State& state) {
    initRuntime();
    Ref<Vmat> m = new Vmat();
    m->rotateY(0x0777);
    m->rotateZ(-0x0321);
    m->translate(0x50000, 0, 0x30000);
    std::vector<fixed> values = seededValues(3 * 1024, 0x100000);
    Ref<Vector> in = new Vector();
    Ref<Vector> out = new Vector();
    size_t i = 0;
    for (auto _ : state) {
        in->setXyz(values[i], values[i + 1], values[i + 2]);
        // The 3072 values are whole triples, so i wraps from 3069 to 0 and i + 2 stays in range.
        i = (i + 3) % values.size();
        m->transformPoint(out.get(), in.get());
        benchmark::DoNotOptimize(out->x);
    }
}
BENCHMARK(BM_TransformPoint);

void BM_Fsqrt(benchmark::State& state) {
    std::vector<fixed> values = seededValues(1024, 0x7FFFFFFF);
    size_t i = 0;
    for (auto _ : state) {
        // Widened before multiplying, as the square needs up to 62 bits: 0x10000 (2.0) gives 2^32,
        // shifted to 0x20000 (4.0).
        int64_t v = static_cast<int64_t>(values[i]) * values[i] >> 15; // a squared length
        i = (i + 1) % values.size();
        benchmark::DoNotOptimize(fsqrt(v));
    }
}
BENCHMARK(BM_Fsqrt);

void BM_Asin(benchmark::State& state) {
    initRuntime();
    Ref<Vector> v = new Vector();
    std::vector<fixed> values = seededValues(1024, 0x8000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v->asin(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_Asin);

void BM_Rand15(benchmark::State& state) {
    // The clock is switched before the generator is reset, and the real one comes back last for
    // the cases that follow.
    useVirtualClock(1000);
    resetRandom();
    for (auto _ : state) benchmark::DoNotOptimize(rand15());
    resetRandom();
    useRealClock();
}
BENCHMARK(BM_Rand15);

} // namespace
