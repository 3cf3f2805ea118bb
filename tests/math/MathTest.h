#pragma once
#include <gtest/gtest.h>

#include "runtime/Runtime.h"

// Tests of the math layer run after the runtime start-up, which builds the sine table.
class MathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initRuntime(); }
};
