#pragma once
// The kept inputs of the tests: every malformed file that once broke a reader
// stays in tests/<layer>/inputs and is replayed by a test.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// One kept file: its name, its path and its bytes.
struct KeptInput {
    std::string name;
    std::string path;
    std::vector<uint8_t> bytes;
};

// The files in tests/<layer>/inputs of the source tree whose names start with
// `prefix` (every file for ""), sorted by name.
inline std::vector<KeptInput> keptInputs(const char* layer, const std::string& prefix = "") {
    std::vector<KeptInput> kept;
    const std::filesystem::path folder =
        std::filesystem::path(KORVANE_SOURCE_DIR) / "tests" / layer / "inputs";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        kept.push_back({std::move(name), entry.path().string(), std::move(bytes)});
    }
    std::sort(kept.begin(), kept.end(),
              [](const KeptInput& a, const KeptInput& b) { return a.name < b.name; });
    return kept;
}
