#pragma once
// The saved state on some bytes, for the fuzz target (a header, so that a test can
// replay what it finds): the bytes become the file "korvane" beside a copy of the
// game's data, and the whole game plays headless from it for a few seconds of game
// time: the menu (resumed when it offers to), the briefing, then driving, turning,
// aiming and firing in the mission. The game must stop when the script ends (a hang
// is the fuzzer's timeout) and leave a whole 24-byte saved state behind. Everything
// the game takes from the file (side, front, difficulty, enemies, sound, the
// player's tank and position) is used the way a real session uses it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/ScratchFiles.h"
#include "runtime/SavedState.h"
#include "shell/headless/HeadlessRun.h"

namespace savedstatedriver {

// What is pressed when; the menu waits behind the three-second splash.
inline constexpr char kScript[] = "3300 press 82\n"   // "R": resume a campaign in progress
                                  "4600 press fire\n" // leave the briefing
                                  "5000 down up\n"
                                  "5600 down left\n"
                                  "5900 up left\n"
                                  "6000 press fire\n"
                                  "6200 up up\n"
                                  "6300 press 9\n" // aim
                                  "6400 down right\n"
                                  "6700 up right\n"
                                  "6800 press fire\n"
                                  "7000 press 3\n" // the map
                                  "7300 press 3\n"
                                  "7600 stop\n";

// The scratch folder holding the game's data files (copied once from `dataFolder`)
// and the key script.
inline const std::string& gameFolder(const char* dataFolder) {
    static const std::string folder = [dataFolder] {
        const std::string& scratch = readerdrivers::scratchFolder();
        copyDataFiles(dataFolder, scratch);
        readerdrivers::writeFile("fz.keys", reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1);
        return scratch;
    }();
    return folder;
}

// True when the game played from the bytes to its end and saved 24 bytes.
inline bool playsFromSave(const uint8_t* data, size_t size, const char* dataFolder) {
    const std::string& folder = gameFolder(dataFolder);
    readerdrivers::writeFile(SavedState::kFileName, data, size);
    HeadlessOptions options;
    options.dataFolder = folder;
    options.width = 120;
    options.height = 160;
    options.scriptPath = folder + "/fz.keys";
    options.mute = true;
    HeadlessRun run(options);
    if (run.run() != 0) {
        std::fprintf(stderr, "the headless run failed\n");
        return false;
    }
    std::error_code error;
    const auto saved = std::filesystem::file_size(folder + "/" + SavedState::kFileName, error);
    if (error || saved != static_cast<uintmax_t>(SavedState::kSize)) {
        std::fprintf(stderr, "no whole saved state after the game\n");
        return false;
    }
    return true;
}

} // namespace savedstatedriver
