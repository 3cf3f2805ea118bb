#include "runtime/SavedState.h"

#include <cstdio>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {

// Reports a problem with the saved state's file: "saved state <path>: <head><tail>".
void reportSaveProblem(const char* head, const char* tail) {
    char path[kMaxPath];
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
    if (!data.data || i < 0 || 2 * i + 1 >= data.length) return 0;
    return data[2 * i] + 256 * data[2 * i + 1];
}

void SavedState::setEntry(int32_t i, int32_t v) {
    if (!data.data || i < 0 || 2 * i + 1 >= data.length) return;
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
        campaign.side = getEntry(0);
        campaign.enemiesLeft = getEntry(3);
        campaign.front = getEntry(1);
        campaign.soundOff = getEntry(5) != 0;
        campaign.difficulty = getEntry(2);
        if (campaign.difficulty < 0 || campaign.difficulty > 2) campaign.difficulty = 0;
        keepsMissionPlace = getEntry(10) != 0;
    } else if (read == FileRead::Unreadable) {
        savingOff = true;
        if (saveFolder()) reportSaveProblem(why, "; playing without saving");
    }
    if (campaign.side == 0) {
        campaign.side = 1;
        campaign.front = 0;
        setEntry(8, 20);
        setEntry(9, 20);
        setEntry(7, 40);
    }
}

bool SavedState::save(Vdisplay& display, const CampaignState& campaign, const PlayerState& player,
                      bool missionInProgress) {
    const bool keep = keepsMissionPlace && missionInProgress;
    setEntry(0, campaign.side);
    setEntry(2, campaign.difficulty);
    if (!keep) setEntry(3, campaign.enemiesLeft);
    setEntry(1, campaign.front);
    setEntry(5, campaign.soundOff ? 1 : 0);
    setEntry(7, player.damage);
    setEntry(8, player.fuel >> 15);
    setEntry(9, player.rounds);
    if (!keep) {
        setEntry(10, missionInProgress ? player.x >> 15 : 0);
        setEntry(11, player.z >> 15);
    }
    if (!missionInProgress) keepsMissionPlace = false;
    if (savingOff) return false;
    const char* why = nullptr;
    if (display.writeSaveFile(kFileName, data, &why)) return true;
    reportSaveProblem("not saved: ", why);
    return false;
}
