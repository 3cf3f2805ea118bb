#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// The game's key codes: what the shells make of keys, buttons, taps and typed
// characters, and what the menus, the screens, the frame loop and the player's
// tank act on. Codes 0 to kDigit9 can be held (the viewport keeps a bit for
// each); any other code, such as a typed letter, is only queued.
inline constexpr int32_t kLeft = 1;
inline constexpr int32_t kRight = 2;
inline constexpr int32_t kUp = 3;
inline constexpr int32_t kDown = 4;
// Fire in a mission, select in a menu; a stylus tap presses it too.
inline constexpr int32_t kFire = 5;
inline constexpr int32_t kSelect = kFire;
// The soft key: opens the panel or the menu.
inline constexpr int32_t kSoft = 6;
inline constexpr int32_t kBack = 7;
// A typed new line, which the menus and screens take as select.
inline constexpr int32_t kNewline = 10;
inline constexpr int32_t kSpace = 32;
inline constexpr int32_t kHash = 35;
inline constexpr int32_t kStar = 42;
// The digit keys are their characters '0' to '9'. In a mission "0" opens the
// panel (menu), "3" switches the map (view) and "9" aim and drive mode (aim).
inline constexpr int32_t kDigit0 = 48;
inline constexpr int32_t kDigit1 = 49;
inline constexpr int32_t kDigit2 = 50;
inline constexpr int32_t kDigit3 = 51;
inline constexpr int32_t kDigit4 = 52;
inline constexpr int32_t kDigit5 = 53;
inline constexpr int32_t kDigit6 = 54;
inline constexpr int32_t kDigit7 = 55;
inline constexpr int32_t kDigit8 = 56;
inline constexpr int32_t kDigit9 = 57;

// A game key's name, as key scripts and the settings file write it.
struct GameKeyName {
    const char* name;
    int32_t code;
};

// Every name a game key goes by, lower case: left, right, up, down, fire and
// select, soft, back, space, hash, star, menu ("0"), view ("3"), aim ("9") and
// the digits "0" to "9".
std::span<const GameKeyName> gameKeyNames();

// The code of a name of gameKeyNames (exactly as written there); -1 for any other text.
int32_t gameKeyCode(std::string_view name);
