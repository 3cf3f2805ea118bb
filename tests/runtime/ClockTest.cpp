/*
 * Checks the process-wide clock in both modes, and ends with the real one switched back on.
 */
#include <gtest/gtest.h>

#include "runtime/Clock.h"

namespace {

TEST(Clock, VirtualClockAdvancesOnlyBySleeping) {
    useVirtualClock(0xFFFFFFF0u);
    EXPECT_EQ(tickCount(), 0xFFFFFFF0u);
    sleepMilliseconds(0x20);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, and 32 bits keep 0x10.
    EXPECT_EQ(tickCount(), 0x10u); // wraps like the device's tick count
    advanceVirtualClock(5);
    EXPECT_EQ(tickCount(), 0x15u);
    EXPECT_TRUE(virtualClockActive());
    useRealClock();
    EXPECT_FALSE(virtualClockActive());
    uint32_t before = tickCount();
    sleepMilliseconds(2);
    EXPECT_GE(tickCount() - before, 2u);
}

} // namespace
