#pragma once
#include <cstdint>

// The player assists drawn over the game's own frame, each switched on or off
// on its own: the outcome banner of a mission's play-out, the gun sight in aim
// mode, the arrow toward the enemy's edge when the field is empty, and the
// steady head-up panel while driving. All are on by default; classic() is all
// off and draws exactly the original frames. The shell sets the App's set
// before the game starts; nothing changes it while the game runs.
struct Assists {
    bool banner = true;  // "MISSION ACCOMPLISHED", "TANK DESTROYED" or "OUT OF FUEL" in the play-out
    bool sight = true;   // where the gun's shell would land, in aim mode
    bool advance = true; // "ADVANCE EAST" or "ADVANCE WEST" while the enemies wait for the player
    bool panel = true;   // Rounds, Fuel and Armor kept in view while driving

    // One bit each, in this order: banner 1, sight 2, advance 4, panel 8. A
    // recording keeps these bits so that it plays back with the same frames.
    enum Bit : uint32_t { kBanner = 1, kSight = 2, kAdvance = 4, kPanel = 8, kAll = 15 };

    static constexpr Assists classic() { return fromBits(0); }
    static constexpr Assists fromBits(uint32_t bits) {
        Assists a;
        a.banner = (bits & kBanner) != 0;
        a.sight = (bits & kSight) != 0;
        a.advance = (bits & kAdvance) != 0;
        a.panel = (bits & kPanel) != 0;
        return a;
    }
    constexpr uint32_t bits() const {
        return (banner ? kBanner : 0u) | (sight ? kSight : 0u) | (advance ? kAdvance : 0u) |
               (panel ? kPanel : 0u);
    }
    constexpr bool isClassic() const { return bits() == 0; }

    // The bit of an assist by its settings name ("banner", "sight", "advance",
    // "panel"), or 0 for any other name.
    static uint32_t bitNamed(const char* name);
    // The names bitNamed takes, for messages: "banner, sight, advance or panel".
    static const char* const kNameList;
};
