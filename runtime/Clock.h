#pragma once
#include <cstdint>

// The platform clock the game side uses: a millisecond tick count and sleep.
//
// The tick count is 32 bits and wraps; users take differences in wrapping
// arithmetic. With the virtual clock switched on (tests, headless runs) the
// count starts at the given tick and only moves when someone sleeps: sleeping
// advances it at once, so paced loops run as fast as the machine allows and
// are reproducible.

// Milliseconds since an arbitrary start.
uint32_t tickCount();
// Waits at least ms milliseconds (advances the virtual clock instead, when on).
void sleepMilliseconds(uint32_t ms);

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
