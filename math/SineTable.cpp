#include "math/SineTable.h"

#include <cmath>
#include <numbers>

#include "runtime/Runtime.h"

ShortArray sineTable;

void buildSineTable() {
    if (!sineTable.empty()) return;
    ShortArray table = ShortArray::createRequired(kSineTableLength);
    // The only floating point of the game: sin of i/32768 turn, scaled and truncated.
    for (int32_t i = 1; i < kSineTableLength - 1; ++i) {
        double v = std::sin(i * std::numbers::pi / 16384.0) * 32768.0;
        table.data[i] = static_cast<int16_t>(static_cast<int32_t>(v));
    }
    table.data[kSineTableLength - 1] = 0x7FFF;
    sineTable = table; // releases any previous table
}

namespace {
// fsin reads sineTable, so this object file is linked into every program that
// uses trigonometry, and the runtime start-up then builds the table.
[[maybe_unused]] const bool g_registered = (setTableBuilder(buildSineTable), true);
} // namespace
