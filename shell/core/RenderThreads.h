#pragma once
#include <cstdint>

// How many threads draw a frame (the game thread and its render workers).

// The most the command line and the settings file give: beyond it the frame
// gains little and the machine's other work loses.
inline constexpr int32_t kMaxRenderThreads = 8;

// The default: the processors this process may run on, at most kMaxRenderThreads.
int32_t defaultRenderThreads();

// A thread count as the user wrote it (--threads, the settings file): a whole
// number of at least 1, lowered to kMaxRenderThreads; 0 when `text` is empty,
// not a number, or below 1.
int32_t parseRenderThreads(const char* text);
