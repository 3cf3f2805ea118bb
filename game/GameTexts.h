#pragma once
#include <cstdint>

// The game's own words that more than one screen shows, in one place.

// The orders' and the advance hint's direction: "ADVANCE " and then the side's way.
inline constexpr const char* kAdvanceWord = "ADVANCE ";
inline constexpr const char* kEastWord = "EAST";
inline constexpr const char* kWestWord = "WEST";

// The outcome banner of a mission's play-out.
inline constexpr const char* kMissionAccomplished = "MISSION ACCOMPLISHED";
inline constexpr const char* kTankDestroyed = "TANK DESTROYED";
inline constexpr const char* kOutOfFuel = "OUT OF FUEL";

// The colour of each side's words (0xFFRRGGBB), by side 1 Allied, 2 German, 3
// Soviet; any other side takes the Allied colour.
inline constexpr uint32_t sideColour(int32_t side) {
    return side == 2 ? 0xFFD8D8C0u : side == 3 ? 0xFFFF6048u : 0xFF90C8FFu;
}
