#include "runtime/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_virtualTick{0};

uint32_t realTick() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

uint32_t tickCount() {
    return g_virtual.load() ? g_virtualTick.load() : realTick();
}

void sleepMilliseconds(uint32_t ms) {
    if (g_virtual.load()) {
        g_virtualTick.fetch_add(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void useVirtualClock(uint32_t startTick) {
    g_virtualTick.store(startTick);
    g_virtual.store(true);
}

void useRealClock() {
    g_virtual.store(false);
}

bool virtualClockActive() {
    return g_virtual.load();
}

void advanceVirtualClock(uint32_t ms) {
    g_virtualTick.fetch_add(ms);
}
