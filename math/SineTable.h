#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "runtime/Assert.h"
#include "runtime/CountedArray.h"

// The quarter-wave sine table: 8193 entries, entry i the sine of i/32768 of a
// turn (i x pi / 16384) times 32768, truncated toward zero; entry 8192 is 32767,
// so no table sine reaches 1.0. The top is flat: entries 8152..8192 are all 32767.
//
// initRuntime builds it (when there is none yet) through the builder this layer
// registers; it is only read afterwards. Empty until then.
extern ShortArray sineTable;

inline constexpr int32_t kSineTableLength = 8193;

// Builds the table when none exists (what initRuntime runs). Without memory for
// it the program stops (fatalOutOfMemory): every angle of the game reads it.
void buildSineTable();

// Table sine of an angle, -32767..32767. Only the low 15 bits of a matter.
inline fixed fsin(angle a) {
    int32_t i = a & 0x1FFF;
    if (a & 0x2000) i = 0x2000 - i;                       // mirror within the half wave; may reach 8192
    KORVANE_ASSERT(sineTable.length == kSineTableLength); // built by initRuntime before any angle
    fixed v = sineTable.data[i];
    return (a & 0x4000) ? -v : v;
}

// Table cosine: fsin(a + 0x2000).
inline fixed fcos(angle a) {
    return fsin(a + 0x2000);
}
