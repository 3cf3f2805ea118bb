#pragma once
#include <cstdint>

// The platform clock the game side uses: a millisecond tick count and sleep.
//
// The tick count is 32 bits and wraps; users take differences in wrapping
// arithmetic. With the virtual clock switched on (tests, headless runs) the
// count starts at the given tick and only moves when someone sleeps: sleeping
// advances it at once, so paced loops run as fast as the machine allows and
// are reproducible.
//
// tickCount and sleepMilliseconds are the game's clock: the game thread's
// readings and waits, which a clock driver (a recording or a replay of a
// session) may stand between. The shell's own readings and waits, which are no
// part of the game's timeline (the sound output's position, waiting for the
// audio thread), use platformTickCount and platformSleepMilliseconds, which
// never pass through a driver.

// Milliseconds since an arbitrary start.
uint32_t tickCount();
// Waits at least ms milliseconds (advances the virtual clock instead, when on).
void sleepMilliseconds(uint32_t ms);

// The clock beneath any driver: the virtual clock when on, else the real one.
uint32_t platformTickCount();
void platformSleepMilliseconds(uint32_t ms);

// Stands between the game and the platform clock: every tickCount and
// sleepMilliseconds goes to the driver while one is set. Only the game thread
// may read the game's clock while a driver is set.
class ClockDriver {
public:
    virtual ~ClockDriver() = default;
    virtual uint32_t tickCount() = 0;
    virtual void sleep(uint32_t ms) = 0;
};
// Sets the driver (null: none). The caller keeps it alive while it is set.
void setClockDriver(ClockDriver* driver);

// Switches to the virtual clock, starting at startTick.
void useVirtualClock(uint32_t startTick);
// Back to the real clock.
void useRealClock();
bool virtualClockActive();
// Moves the virtual clock forward by ms without sleeping (tests simulate work time).
void advanceVirtualClock(uint32_t ms);

// Called (on the sleeping thread) after every sleep of the virtual clock, so a
// headless run can deliver its scripted input at the right virtual time. Null removes it.
using VirtualSleepHook = void (*)(void* user);
void setVirtualSleepHook(VirtualSleepHook hook, void* user);
