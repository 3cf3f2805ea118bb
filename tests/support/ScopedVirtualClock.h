#pragma once
#include <cstdint>

#include "runtime/Clock.h"

// Runs the virtual clock from `start` for the life of the object, then returns to the real clock.
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(uint32_t start = 1000) { useVirtualClock(start); }
    ~ScopedVirtualClock() { useRealClock(); }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
};
