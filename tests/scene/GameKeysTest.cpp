#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scene/GameKeys.h"

namespace {

// The names and the codes are the game's own: the menus, the screens and every
// key script depend on these exact numbers.
TEST(GameKeys, EveryNameGivesTheGamesCode) {
    const std::map<std::string, int32_t> expected = {
        {"left", 1},  {"right", 2}, {"up", 3},     {"down", 4},  {"fire", 5},  {"select", 5},
        {"soft", 6},  {"back", 7},  {"space", 32}, {"hash", 35}, {"star", 42}, {"menu", 48},
        {"view", 51}, {"aim", 57},  {"0", 48},     {"1", 49},    {"2", 50},    {"3", 51},
        {"4", 52},    {"5", 53},    {"6", 54},     {"7", 55},    {"8", 56},    {"9", 57},
    };
    std::map<std::string, int32_t> listed;
    for (const GameKeyName& n : gameKeyNames()) listed[n.name] = n.code;
    EXPECT_EQ(listed, expected);
    for (const auto& [name, code] : expected) EXPECT_EQ(gameKeyCode(name), code) << name;
    for (const char* other : {"", "Fire", "LEFT", "newline", "10", "09", " up", "f"})
        EXPECT_EQ(gameKeyCode(other), -1) << "'" << other << "'";
    EXPECT_EQ(kNewline, 10);
}

} // namespace
