#pragma once
#include <cstdint>

// One 3 x 3 binomial smoothing of a 256 x 256 height grid in place, row by row:
// every byte the same as VpolyTerrain::smooth gives (a [1 2 1] / 4 pass along
// the rows, each sum rounded down, then one down the columns, the edges weighted
// 3 : 1), without its two transposing passes through a scratch grid: rows are
// read and written in order, eight bytes a step.
void smoothHeightGrid(uint8_t* grid);
