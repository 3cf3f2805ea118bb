/*
 * Checks KORVANE_ASSERT in both builds: under NDEBUG its condition must not run, otherwise a false
 * one must end the process.
 */
#include <gtest/gtest.h>

#include "runtime/Assert.h"

namespace {

#ifdef NDEBUG
TEST(KorvaneAssert, ReleaseBuildsDoNotEvaluateTheCondition) {
    int evaluated = 0;
    // If evaluated, this would compare 1 with 5 and fail.
    KORVANE_ASSERT(++evaluated == 5);
    EXPECT_EQ(evaluated, 0);
}
#else
TEST(KorvaneAssert, AHeldInvariantGoesOn) {
    int evaluated = 0;
    KORVANE_ASSERT(++evaluated == 1);
    EXPECT_EQ(evaluated, 1);
}

TEST(KorvaneAssertDeathTest, ABrokenInvariantNamesItsPlaceAndAborts) {
    EXPECT_DEATH(KORVANE_ASSERT(1 + 1 == 3),
                 "korvane: assertion failed [^ ]*tests/runtime/AssertTest\\.cpp:[0-9]+: 1 \\+ 1 == 3");
}
#endif

} // namespace
