#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"
#include "runtime/Vdisplay.h"

// The 24-byte saved state "korvane": twelve unsigned 16-bit little-endian entries,
// entry i at byte 2i. The application keeps the block and its own copies of the
// values; SavedState holds the block and the rules for turning it into values
// and back.

// The entries of the block, by index (getEntry, setEntry).
namespace SaveEntry {
enum : int32_t {
    Side = 0,         // 1 Allied, 2 German, 3 Soviet; 0 in a new file
    Front = 1,        // the campaign's front line
    Difficulty = 2,   // 0 .. 2
    EnemiesLeft = 3,  // enemy tanks still to destroy in the current mission
    Reserved4 = 4,    // not used by the game, carried through unchanged
    SoundOff = 5,     // 1 when sound is switched off, else 0
    Reserved6 = 6,    // not used by the game, carried through unchanged
    PlayerDamage = 7, // the player's damage
    PlayerFuel = 8,   // the player's fuel in whole units
    PlayerRounds = 9, // the player's rounds
    PlayerX = 10,     // the player's x in whole units; 0 when no mission is in progress
    PlayerZ = 11,     // the player's z in whole units
    Count = 12,
};
} // namespace SaveEntry

// A fresh player's supplies: a new campaign starts with them, and each fresh
// mission tops the player's tank up to them (damage down to, rounds and fuel up to).
inline constexpr int32_t kFreshDamage = 40; // armour 10
inline constexpr int32_t kFreshRounds = 20;
inline constexpr int32_t kFreshFuel = 20; // whole units

struct CampaignState {
    int32_t side = 0;
    int32_t front = 0;
    int32_t difficulty = 0;
    int32_t enemiesLeft = 0;
    bool soundOff = false;
};

struct PlayerState {
    int32_t damage = 0;
    int32_t fuel = 0; // fixed
    int32_t rounds = 0;
    int32_t x = 0; // fixed
    int32_t z = 0; // fixed
};

class SavedState {
public:
    static constexpr int32_t kSize = 2 * SaveEntry::Count;
    static constexpr const char* kFileName = "korvane";

    // Entry i: byte 2i + 256 x byte 2i+1 (0..65535).
    int32_t getEntry(int32_t i) const;
    // Stores v modulo 65536.
    void setEntry(int32_t i, int32_t v);

    // Reads the file into a fresh block. When the whole file was read, `campaign`
    // takes side, enemies left, front, sound off and difficulty (outside 0..2
    // becomes 0); otherwise it is left as it was. When side is then 0, a fresh
    // Allied campaign starts: side 1, front 0, and a fresh player's fuel, rounds
    // and damage in the block.
    // A short file still leaves the bytes it had in the block. Without memory
    // for the block the program stops (fatalOutOfMemory).
    //
    // A missing or short file is a fresh campaign that later saves replace. A
    // file that is there but cannot be read (no permission, a folder, a FIFO, a
    // dangling link, an I/O error) is never replaced: the run plays without
    // saving (savingOff), said once on stderr. So is a run whose saved state has
    // no folder (setNoSaveFolder; the shell has said so).
    void load(Vdisplay& display, CampaignState& campaign);
    // Writes every value into the block (the reserved entries keep what was read),
    // with PlayerX = 0 when missionInProgress is false, and writes the file. While
    // keepsMissionPlace holds, EnemiesLeft, PlayerX and PlayerZ keep what the block
    // has (a new game, missionInProgress false, still writes PlayerX as 0 and ends
    // the keeping). Returns whether the file was written; with savingOff
    // only the block changes. A failed write is reported on stderr, naming the
    // file and the reason (each distinct line once).
    bool save(Vdisplay& display, const CampaignState& campaign, const PlayerState& player,
              bool missionInProgress = true);
    // Tells the block that a mission has been set up: saves take the player's
    // place and the campaign's enemy count from now on.
    void missionSetUp() { keepsMissionPlace = false; }

    ByteArray data = ByteArray::create(kSize);
    // The run plays without saving: the file must be kept as it is.
    bool savingOff = false;
    // The loaded file holds a mission in progress (PlayerX not 0) and no
    // mission has been set up since: its place and enemy count are kept, so
    // quitting before resuming it does not lose it.
    bool keepsMissionPlace = false;
};
