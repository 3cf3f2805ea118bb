/*
 * Turns the campaign's and the player's values into a block of two-byte entries and back, with
 * Vdisplay doing the file work. load replaces the block and sets savingOff and keepsMissionPlace;
 * each save then obeys those two flags. Both reach the block through getEntry and setEntry, which
 * treat an index outside it as 0 or as nothing to store.
 */
#include "runtime/SavedState.h"

#include <cstdio>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {

// Reports a problem with the saved state's file: "saved state <path>: <head><tail>".
void reportSaveProblem(const char* head, const char* tail) {
    char path[kMaxPath];
    // When no full path can be built, the message still names the folder, or the bare file name if
    // there is no folder.
    if (!resolveSavePath(SavedState::kFileName, path)) {
        const char* folder = saveFolder();
        std::snprintf(path, sizeof path, "%s", folder ? folder : SavedState::kFileName);
    }
    char line[kMaxPath + 64];
    std::snprintf(line, sizeof line, "%s%s", head ? head : "", tail ? tail : "");
    reportProblem("saved state", path, line);
}

} // namespace

int32_t SavedState::getEntry(int32_t i) const {
    // Testing the high byte's index covers both bytes: in a 24-byte block entry 11 ends at byte 23
    // and passes, while entry 12 would need byte 25.
    if (!data.data || i < 0 || 2 * i + 1 >= data.length) return 0;
    return data[2 * i] + 256 * data[2 * i + 1];
}

void SavedState::setEntry(int32_t i, int32_t v) {
    if (!data.data || i < 0 || 2 * i + 1 >= data.length) return;
    // 300 is stored as 44 and 1, and getEntry gives back 44 + 256 = 300; -1 comes back as 65535.
    data[2 * i] = static_cast<uint8_t>(v & 0xFF);
    data[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void SavedState::load(Vdisplay& display, CampaignState& campaign) {
    data = ByteArray::createRequired(kSize);
    savingOff = false;
    keepsMissionPlace = false;
    const char* why = nullptr;
    FileRead read = saveFolder() ? display.readSaveFile(kFileName, data, &why) : FileRead::Unreadable;
    if (read == FileRead::Whole) {
        campaign.side = getEntry(SaveEntry::Side);
        campaign.enemiesLeft = getEntry(SaveEntry::EnemiesLeft);
        campaign.front = getEntry(SaveEntry::Front);
        campaign.soundOff = getEntry(SaveEntry::SoundOff) != 0;
        campaign.difficulty = getEntry(SaveEntry::Difficulty);
        if (campaign.difficulty < 0 || campaign.difficulty > 2) campaign.difficulty = 0;
        keepsMissionPlace = getEntry(SaveEntry::PlayerX) != 0;
    } else if (read == FileRead::Unreadable) {
        savingOff = true;
        if (saveFolder()) reportSaveProblem(why, "; playing without saving");
    }
    if (campaign.side == 0) {
        campaign.side = 1;
        campaign.front = 0;
        // The supplies go into the block alone, since load is given no PlayerState to fill.
        setEntry(SaveEntry::PlayerFuel, kFreshFuel);
        setEntry(SaveEntry::PlayerRounds, kFreshRounds);
        setEntry(SaveEntry::PlayerDamage, kFreshDamage);
    }
}

bool SavedState::save(Vdisplay& display, const CampaignState& campaign, const PlayerState& player,
                      bool missionInProgress) {
    // Taken before the flag is cleared below, so one decision governs the enemy count and the
    // place together.
    const bool keep = keepsMissionPlace && missionInProgress;
    setEntry(SaveEntry::Side, campaign.side);
    setEntry(SaveEntry::Difficulty, campaign.difficulty);
    if (!keep) setEntry(SaveEntry::EnemiesLeft, campaign.enemiesLeft);
    setEntry(SaveEntry::Front, campaign.front);
    setEntry(SaveEntry::SoundOff, campaign.soundOff ? 1 : 0);
    setEntry(SaveEntry::PlayerDamage, player.damage);
    // Fixed values carry 15 fraction bits: 655360 >> 15 stores 20, and any part of a unit is
    // dropped.
    setEntry(SaveEntry::PlayerFuel, player.fuel >> 15);
    setEntry(SaveEntry::PlayerRounds, player.rounds);
    if (!keep) {
        setEntry(SaveEntry::PlayerX, missionInProgress ? player.x >> 15 : 0);
        setEntry(SaveEntry::PlayerZ, player.z >> 15);
    }
    if (!missionInProgress) keepsMissionPlace = false;
    // Returning only here keeps the block current even when the file must stay untouched.
    if (savingOff) return false;
    const char* why = nullptr;
    if (display.writeSaveFile(kFileName, data, &why)) return true;
    reportSaveProblem("not saved: ", why);
    return false;
}
