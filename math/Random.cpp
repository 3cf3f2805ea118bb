/*
 * Keeps a ring of 55 cells and two indices that walk down it together, each draw adding one cell
 * into another.
 */
#include "math/Random.h"

#include "runtime/Clock.h"
#include "runtime/CountedArray.h"

namespace {
constexpr int32_t kCells = 55;
ShortArray g_cells;
int32_t g_j = 0;
int32_t g_k = 0;

int32_t step() {
    g_j = g_j == 0 ? kCells - 1 : g_j - 1;
    g_k = g_k == 0 ? kCells - 1 : g_k - 1;
    // The sum wraps to 16 bits; the mask then drops the sign bit.
    g_cells.data[g_k] = static_cast<int16_t>(g_cells.data[g_j] + g_cells.data[g_k]);
    return g_cells.data[g_k] & 0x7FFF;
}

void seed() {
    g_cells = ShortArray::createRequired(kCells);
    int16_t start = static_cast<int16_t>(tickCount());
    for (int32_t i = 0; i < kCells; ++i) g_cells.data[i] = static_cast<int16_t>(start + 9973 * i);
    g_j = 23;
    g_k = kCells - 1;
    // One full round replaces each evenly spaced seed value before the first draw.
    for (int32_t i = 0; i < kCells; ++i) step();
}
} // namespace

int32_t rand15() {
    if (g_cells.empty()) seed();
    return step();
}

int32_t randRange(int32_t lo, int32_t hi) {
    // For 1..6 the span is 6, and the largest draw, 32767, gives 1 + 5.
    int64_t span = static_cast<int64_t>(hi) - lo + 1;
    return static_cast<int32_t>(lo + ((span * rand15()) >> 15));
}

void resetRandom() {
    g_cells.reset();
    g_j = 0;
    g_k = 0;
}
