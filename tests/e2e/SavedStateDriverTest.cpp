#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/SavedStateDriver.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A save of twelve entries.
Bytes save(std::initializer_list<int32_t> entries) {
    Bytes bytes;
    for (int32_t e : entries) {
        bytes.push_back(static_cast<uint8_t>(e & 0xFF));
        bytes.push_back(static_cast<uint8_t>(e >> 8));
    }
    return bytes;
}

// What the game saved after playing `bytes` in the fuzz target's session.
Bytes playedAndSaved(const Bytes& bytes) {
    EXPECT_TRUE(savedstatedriver::playsFromSave(bytes.data(), bytes.size(), KORVANE_DATA_DIR));
    return readAll(std::filesystem::path(readerdrivers::scratchFolder()) / SavedState::kFileName);
}

} // namespace

// The saved-state fuzz target's session (fuzz/SavedStateDriver.h) on the seed saves
// and on saves no game writes: each plays and the game saves what it had, and an
// input plays the same whatever came before it (the session sets the game back).
TEST(SavedStateDriver, EverySavePlaysAndTheSameWhateverCameBefore) {
    std::vector<Bytes> saves = {
        {},                                                   // no file's worth: a fresh campaign
        Bytes(24, 0xFF),                                      // every entry at its largest
        save({2, 3, 1, 0, 0, 1, 0, 30, 5, 0, 300, 200}),      // a mission in progress, its enemies gone
        save({3, 9, 2, 7, 0, 0, 0, 60, 65535, 1, 0, 0}),      // a Soviet front, damage past the tank's
        save({1, 40, 0, 2, 0, 0, 0, 10, 10, 10, 10, 10}),     // a front the map has no battle for
        save({2, 0, 1, 3, 9, 0, 9, 20, 20, 20, 65535, 65535}) // a place far outside the battlefield
    };
    const std::filesystem::path seeds = std::filesystem::path(KORVANE_SOURCE_DIR) / "fuzz/seeds";
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        if (entry.path().filename().string().rfind("save-", 0) == 0) saves.push_back(readAll(entry.path()));
    std::vector<Bytes> first;
    for (const Bytes& bytes : saves) first.push_back(playedAndSaved(bytes));
    for (size_t i = saves.size(); i-- > 0;) {
        EXPECT_EQ(first[i].size(), 24u) << "save " << i;
        EXPECT_EQ(playedAndSaved(saves[i]), first[i]) << "save " << i << ", played again after others";
    }
}
