#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"
#include "runtime/Vdisplay.h"

// The 24-byte saved state "korvane": twelve unsigned 16-bit little-endian entries.
//
//   0 side  1 front  2 difficulty  3 enemies left  4 reserved  5 sound off
//   6 reserved  7 player damage  8 fuel (whole units)  9 rounds
//  10 player x (whole units; 0 = no mission in progress)  11 player z
//
// The application keeps the block and its own copies of the values; this class
// holds the block and the rules for turning it into values and back.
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
    static constexpr int32_t kSize = 24;
    static constexpr const char* kFileName = "korvane";

    // Entry i: byte 2i + 256 x byte 2i+1 (0..65535).
    int32_t getEntry(int32_t i) const;
    // Stores v modulo 65536.
    void setEntry(int32_t i, int32_t v);

    // Reads the file into a fresh block. When the whole file was read, `campaign`
    // takes side, enemies left, front, sound off and difficulty (outside 0..2
    // becomes 0); otherwise it is left as it was. When side is then 0, a fresh
    // Allied campaign starts: side 1, front 0, and entries 8, 9, 7 = 20, 20, 40.
    // A short file still leaves the bytes it had in the block. Without memory
    // for the block the program stops (fatalOutOfMemory).
    //
    // A missing or short file is a fresh campaign that later saves replace. A
    // file that is there but cannot be read (no permission, a folder, a FIFO, a
    // dangling link, an I/O error) is never replaced: the run plays without
    // saving (savingOff), said once on stderr. So is a run whose saved state has
    // no folder (setNoSaveFolder; the shell has said so).
    void load(Vdisplay& display, CampaignState& campaign);
    // Writes every value into the block (reserved entries 4 and 6 keep what was
    // read), with entry 10 = 0 when missionInProgress is false, and writes the
    // file. While keepsMissionPlace holds, entries 3, 10 and 11 keep what the
    // block has (a new game, missionInProgress false, still writes entry 10 as 0
    // and ends the keeping). Returns whether the file was written; with savingOff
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
    // The loaded file holds a mission in progress (entry 10 not 0) and no
    // mission has been set up since: its place and enemy count are kept, so
    // quitting before resuming it does not lose it.
    bool keepsMissionPlace = false;
};
