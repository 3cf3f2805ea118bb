/*
 * Translates key names to key codes by scanning one constant table, which is also handed out whole
 * as a view that needs no freeing.
 */
#include "scene/GameKeys.h"

namespace {
// Some codes have two names, as "menu" and "0" do, so a code does not identify one name.
constexpr GameKeyName kNames[] = {
    {"left", kLeft},     {"right", kRight}, {"up", kUp},       {"down", kDown},   {"fire", kFire},
    {"select", kSelect}, {"soft", kSoft},   {"back", kBack},   {"space", kSpace}, {"hash", kHash},
    {"star", kStar},     {"menu", kDigit0}, {"view", kDigit3}, {"aim", kDigit9},  {"0", kDigit0},
    {"1", kDigit1},      {"2", kDigit2},    {"3", kDigit3},    {"4", kDigit4},    {"5", kDigit5},
    {"6", kDigit6},      {"7", kDigit7},    {"8", kDigit8},    {"9", kDigit9},
};
} // namespace

std::span<const GameKeyName> gameKeyNames() {
    return kNames;
}

int32_t gameKeyCode(std::string_view name) {
    for (const GameKeyName& n : kNames)
        if (name == n.name) return n.code;
    return -1;
}
