#include "runtime/Allocator.h"

#include "runtime/Diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
LowMemoryHook g_lowMemoryHook = nullptr;
}

LowMemoryHook setLowMemoryHook(LowMemoryHook hook) {
    LowMemoryHook old = g_lowMemoryHook;
    g_lowMemoryHook = hook;
    return old;
}

void* allocZeroed(uint32_t size) {
    for (;;) {
        // The overflow marker is refused outright: on a desktop malloc might grant it.
        void* block = size == kUnrepresentableSize ? nullptr : std::malloc(size == 0 ? 1 : size);
        if (block) {
            std::memset(block, 0, size);
            return block;
        }
        if (!g_lowMemoryHook || g_lowMemoryHook(static_cast<int32_t>(size)) == 0) return nullptr;
    }
}

void fatalOutOfMemory(uint64_t size) {
    char line[128];
    std::snprintf(line, sizeof line, "korvane: out of memory (could not allocate %llu bytes); stopping",
                  static_cast<unsigned long long>(size));
    fatalLine(70, line);
}
