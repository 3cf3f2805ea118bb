#pragma once

// KORVANE_ASSERT(condition): an invariant of our own code, checked in debug builds
// (those without NDEBUG; the sanitizer builds of CI are debug builds). When the
// condition is false the program writes one line through the diagnostics,
//
//   korvane: assertion failed FILE:LINE: CONDITION
//
// and aborts, so that a debugger or sanitizer shows where. In other builds it
// compiles to nothing and the condition is not evaluated.
//
// Only for what can fail through a fault of ours (an index the code keeps in range,
// a count it keeps below its limit), never for bad input or a failed allocation:
// those are reported and handled (runtime/Diagnostics.h).
#ifdef NDEBUG
#define KORVANE_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define KORVANE_ASSERT(condition)                                                                            \
    ((condition) ? static_cast<void>(0) : assertionFailed(#condition, __FILE__, __LINE__))
#endif

// Writes the assertion's line and aborts. Never returns; safe on any thread and
// without memory.
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);
