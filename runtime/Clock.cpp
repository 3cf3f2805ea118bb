/*
 * Serves ticks and sleeps from the installed driver, or else from the platform clock, which is the
 * steady clock or a virtual counter. A virtual sleep adds to the counter and returns without
 * waiting.
 */
#include "runtime/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_virtualTick{0};
VirtualSleepHook g_sleepHook = nullptr;
void* g_sleepHookUser = nullptr;
std::atomic<ClockDriver*> g_driver{nullptr};

uint32_t realTick() {
    using namespace std::chrono;
    // Keeps the low 32 bits, so the tick wraps to 0 after about 49.7 days; unsigned subtraction
    // still gives elapsed time.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

uint32_t tickCount() {
    ClockDriver* driver = g_driver.load();
    return driver ? driver->tickCount() : platformTickCount();
}

void sleepMilliseconds(uint32_t ms) {
    ClockDriver* driver = g_driver.load();
    if (driver)
        driver->sleep(ms);
    else
        platformSleepMilliseconds(ms);
}

void setClockDriver(ClockDriver* driver) {
    g_driver.store(driver);
}

uint32_t platformTickCount() {
    return g_virtual.load() ? g_virtualTick.load() : realTick();
}

void platformSleepMilliseconds(uint32_t ms) {
    if (g_virtual.load()) {
        g_virtualTick.fetch_add(ms);
        // Called after the advance, so the hook already sees the time at which the sleep ends.
        if (g_sleepHook) g_sleepHook(g_sleepHookUser);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void useVirtualClock(uint32_t startTick) {
    // Stored before the flag, so a thread that sees virtual mode never reads the earlier tick.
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

void setVirtualSleepHook(VirtualSleepHook hook, void* user) {
    g_sleepHook = hook;
    g_sleepHookUser = user;
}
