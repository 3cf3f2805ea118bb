#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/SettingsDriver.h"
#include "fuzz/WaveDriver.h"

namespace {

// Every settings file and wave file kept in tests/shell/inputs (the fuzz targets
// fuzz_settings and fuzz_wave found them) is replayed the way its target runs it.
TEST(KeptShellInputs, ReplayAsTheirTargetsRunThem) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_SOURCE_DIR "/tests/shell/inputs"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (name.rfind("settings-", 0) == 0)
            EXPECT_TRUE(settingsdriver::parsesSoundly(bytes.data(), bytes.size())) << name;
        else if (name.rfind("wave-", 0) == 0)
            EXPECT_TRUE(wavedriver::playsAsWritten(bytes.data(), bytes.size())) << name;
        else
            ADD_FAILURE() << "no reader for " << name;
    }
}

} // namespace
