#include "shell/core/RenderThreads.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

int32_t defaultRenderThreads() {
    int32_t cores = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    if (cores <= 0) cores = static_cast<int32_t>(std::thread::hardware_concurrency());
    if (cores <= 0) cores = 1;
    return cores < kMaxRenderThreads ? cores : kMaxRenderThreads;
}

int32_t parseRenderThreads(const char* text) {
    if (!text || !*text) return 0;
    // Digits only: no sign, no spaces, no fraction.
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (value == 0) return 0;
    // Any larger count, however many digits it has, is the cap.
    if (errno == ERANGE || value > static_cast<unsigned long long>(kMaxRenderThreads))
        return kMaxRenderThreads;
    return static_cast<int32_t>(value);
}
