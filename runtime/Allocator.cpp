#include "runtime/Allocator.h"

#include "runtime/Diagnostics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/mman.h>

namespace {

// Blocks of this size and more start on a huge-page boundary, take whole huge
// pages and are asked to be backed by them (where the system grants them on
// request). The frame stores are walked in bands a few columns wide, where with
// small pages every row is a page of its own and the page-table walks cost more
// than the copying.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::atomic<LowMemoryHook> g_lowMemoryHook{nullptr};
std::atomic<std::thread::id> g_hookThread{};

// Asks the hook to release `size` bytes; false when there is no hook for this
// thread or it can free nothing more. The hook takes the size as a 32-bit value:
// a size past 32 bits goes as the unrepresentable marker.
bool releaseMemory(std::size_t size) {
    LowMemoryHook hook = g_lowMemoryHook.load(std::memory_order_acquire);
    if (!hook || g_hookThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) return false;
    uint32_t request = size > kUnrepresentableSize ? kUnrepresentableSize : static_cast<uint32_t>(size);
    return hook(static_cast<int32_t>(request)) != 0;
}

} // namespace

LowMemoryHook setLowMemoryHook(LowMemoryHook hook) {
    g_hookThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return g_lowMemoryHook.exchange(hook, std::memory_order_acq_rel);
}

void* allocRetrying(std::size_t size, std::size_t alignment) {
    if (size == 0) size = 1;
    if (alignment < sizeof(void*)) alignment = 0;
    const bool huge = size >= kHugePage && alignment <= kHugePage && size <= SIZE_MAX - kHugePage;
    if (huge) {
        alignment = kHugePage;
        size = (size + kHugePage - 1) & ~(kHugePage - 1);
    }
    for (;;) {
        void* block = nullptr;
        if (alignment == 0)
            block = std::malloc(size);
        else if (::posix_memalign(&block, alignment, size) != 0)
            block = nullptr;
        if (block) {
#ifdef MADV_HUGEPAGE
            if (huge) ::madvise(block, size, MADV_HUGEPAGE); // only advice: small pages work too
#endif
            return block;
        }
        if (!releaseMemory(size)) return nullptr;
    }
}

void* allocZeroed(uint32_t size) {
    if (size == kUnrepresentableSize) {
        // Refused outright (on a desktop malloc might grant it), after the hook
        // has given up everything it holds.
        while (releaseMemory(size)) {
        }
        return nullptr;
    }
    void* block = allocRetrying(size, 0);
    if (block) std::memset(block, 0, size);
    return block;
}

void fatalOutOfMemory(uint64_t size) {
    char line[128];
    if (size == 0)
        std::snprintf(line, sizeof line, "korvane: out of memory; stopping");
    else
        std::snprintf(line, sizeof line, "korvane: out of memory (could not allocate %llu bytes); stopping",
                      static_cast<unsigned long long>(size));
    fatalLine(70, line);
}
