#pragma once
#include <cstdint>

// The game's random numbers: an additive lagged-Fibonacci generator (lags 24 and
// 55) over 55 signed 16-bit cells. The state is made on the first call and seeded
// from the tick count truncated to 16 bits, so a run on the virtual clock
// repeats its sequence. Without memory for the state the program stops
// (fatalOutOfMemory): a game whose every draw came out the same would not play.
// Game thread only.

// A pseudo-random value 0..32767 (a fixed fraction in [0, 1)).
int32_t rand15();

// A pseudo-random value in lo..hi inclusive: lo + (((hi - lo + 1) x rand15()) >> 15)
// in 64 bits; hi must not be below lo.
int32_t randRange(int32_t lo, int32_t hi);

// Drops the generator state, so that the next call seeds afresh from the clock.
void resetRandom();
