/*
 * Finds an assist's bit by an exact, case-sensitive match of its settings name; an unknown name
 * gives 0, no assist's bit.
 */
#include "game/Assists.h"

#include <cstring>

const char* const Assists::kNameList = "banner, sight, advance or panel";

uint32_t Assists::bitNamed(const char* name) {
    static const struct {
        const char* name;
        uint32_t bit;
    } kNames[] = {{"banner", kBanner}, {"sight", kSight}, {"advance", kAdvance}, {"panel", kPanel}};
    for (const auto& n : kNames)
        if (std::strcmp(name, n.name) == 0) return n.bit;
    return 0;
}
