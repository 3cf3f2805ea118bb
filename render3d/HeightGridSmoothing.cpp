#include "render3d/HeightGridSmoothing.h"

#include <cstring>

namespace {
constexpr int32_t kSide = 256;
constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;

uint64_t load8(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
void store8(uint8_t* p, uint64_t w) {
    std::memcpy(p, &w, 8);
}

// (a + 2b + c) >> 2 in each of eight bytes at once: the even and the odd bytes
// are summed apart, in 16-bit lanes, where a sum (at most 4 x 255) cannot carry
// into the next; the masks drop what the shift brings down from the lane above.
// Eight bytes a step also means one sanitizer check where there were eight.
uint64_t weighted(uint64_t a, uint64_t b, uint64_t c) {
    const uint64_t even = (((a & kEvenBytes) + 2 * (b & kEvenBytes) + (c & kEvenBytes)) >> 2) & kEvenBytes;
    const uint64_t odd =
        ((((a >> 8) & kEvenBytes) + 2 * ((b >> 8) & kEvenBytes) + ((c >> 8) & kEvenBytes)) >> 2) & kEvenBytes;
    return even | (odd << 8);
}

// The [1 2 1] / 4 pass along one row, its ends weighted 3 : 1: the row with its
// end bytes repeated on either side, so that every byte takes the same sum (3a +
// b = a + 2a + b).
void smoothRow(const uint8_t* in, uint8_t* out) {
    uint8_t padded[kSide + 2];
    padded[0] = in[0];
    std::memcpy(padded + 1, in, kSide);
    padded[kSide + 1] = in[kSide - 1];
    for (int32_t k = 0; k < kSide; k += 8)
        store8(out + k, weighted(load8(padded + k), load8(padded + k + 1), load8(padded + k + 2)));
}

// One output row from the smoothed rows above, at and below it (weights 1 2 1).
void combineRows(const uint8_t* above, const uint8_t* at, const uint8_t* below, uint8_t* out) {
    for (int32_t k = 0; k < kSide; k += 8)
        store8(out + k, weighted(load8(above + k), load8(at + k), load8(below + k)));
}
} // namespace

void smoothHeightGrid(uint8_t* grid) {
    // The rows smoothed along themselves, three at a time: the one above the row
    // being written, the row itself and the one below (read before it is written).
    uint8_t rows[3][kSide];
    uint8_t* above = rows[0];
    uint8_t* at = rows[1];
    uint8_t* below = rows[2];
    smoothRow(grid, at);
    smoothRow(grid + kSide, below);
    // The first row: 3 : 1 with the row below, as (3a + b) = (a + 2a + b).
    combineRows(at, at, below, grid);
    for (int32_t j = 1; j < kSide - 1; ++j) {
        uint8_t* oldest = above;
        above = at;
        at = below;
        below = oldest;
        smoothRow(grid + (j + 1) * kSide, below);
        combineRows(above, at, below, grid + j * kSide);
    }
    combineRows(below, below, at, grid + (kSide - 1) * kSide);
}
