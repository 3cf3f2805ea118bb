/*
 * Checks how a render thread count is read from plain text and from the [render] section of a
 * settings text, where both ways lower large counts to 8 and give 0 for a refused one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/RenderThreads.h"
#include "shell/sdl/DesktopConfig.h"
#include "shell/sdl/KeyMap.h"

namespace {

TEST(RenderThreads, CountsAreWholeNumbersFromOneLoweredToTheCap) {
    struct Case {
        const char* text;
        int32_t threads; // 0: refused
    };
    // The long row of nines does not fit in 64 bits, yet it must give 8: the parser has to cap
    // such a number, not overflow.
    for (Case c : {Case{"1", 1}, Case{"4", 4}, Case{"8", 8}, Case{"9", 8}, Case{"64", 8},
                   Case{"99999999999999999999999", 8}, Case{"0", 0}, Case{"000", 0}, Case{"-2", 0},
                   Case{"+3", 0}, Case{"", 0}, Case{"two", 0}, Case{"3x", 0}, Case{" 3", 0}, Case{"2.5", 0}})
        EXPECT_EQ(parseRenderThreads(c.text), c.threads) << '"' << c.text << '"';
    EXPECT_EQ(parseRenderThreads(nullptr), 0);
    const int32_t fallback = defaultRenderThreads();
    EXPECT_GE(fallback, 1);
    EXPECT_LE(fallback, kMaxRenderThreads);
}

TEST(RenderThreads, TheSettingsFileTakesAutoOrACount) {
    struct Case {
        const char* line;
        int32_t threads;
        bool problem;
    };
    // A result of 0 stands both for auto and for a refused value, so the number of problems tells
    // them apart: "auto" adds none, "0" adds one.
    for (Case c :
         {Case{"threads = 3", 3, false}, Case{"threads = 40", 8, false}, Case{"threads = auto", 0, false},
          Case{"threads = AUTO", 0, false}, Case{"threads = 0", 0, true}, Case{"threads = -1", 0, true},
          Case{"threads =", 0, true}, Case{"threads = many", 0, true}}) {
        KeyMap keys;
        DesktopConfig config;
        std::vector<std::string> problems;
        config.parse(std::string("[render]\n") + c.line + "\n", "k.ini", keys, problems);
        EXPECT_EQ(config.threads, c.threads) << c.line;
        EXPECT_EQ(problems.size(), c.problem ? 1u : 0u) << c.line;
    }
}

} // namespace
