#pragma once
#include <string>
#include <vector>

// Where the game looks for its data folder when --data does not say: `data`
// beside the executable (the build tree), then the install's data folder
// relative to the executable (so a whole installed prefix can be moved), then
// the data folder's absolute path as configured at build time. Duplicates are
// dropped; the order is the order of preference.
std::vector<std::string> dataFolderCandidates(const std::string& executableFolder);

// The first candidate that holds game data (its app0.bin exists), or the first
// candidate when none does, so that the error names where the game looked first.
std::string findDataFolder(const std::vector<std::string>& candidates);

// The folder of the running executable (from /proc/self/exe, else argv[0]).
std::string executableFolder(const char* argv0);
