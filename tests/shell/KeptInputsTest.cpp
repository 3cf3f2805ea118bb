#include <gtest/gtest.h>

#include <vector>

#include "fuzz/ReplayDriver.h"
#include "fuzz/SettingsDriver.h"
#include "fuzz/WaveDriver.h"
#include "support/KeptInputs.h"

namespace {

// Every settings file, wave file and replay file kept in tests/shell/inputs (the
// fuzz targets fuzz_settings, fuzz_wave and fuzz_replay found them, or they
// show a damage the reader names) is replayed the way its target runs it.
TEST(KeptShellInputs, ReplayAsTheirTargetsRunThem) {
    const std::vector<KeptInput> files = keptInputs("shell");
    ASSERT_FALSE(files.empty());
    for (const KeptInput& file : files) {
        const std::string& name = file.name;
        const std::vector<uint8_t>& bytes = file.bytes;
        if (name.rfind("settings-", 0) == 0)
            EXPECT_TRUE(settingsdriver::parsesSoundly(bytes.data(), bytes.size())) << name;
        else if (name.rfind("wave-", 0) == 0)
            EXPECT_TRUE(wavedriver::playsAsWritten(bytes.data(), bytes.size())) << name;
        else if (name.rfind("replay-", 0) == 0)
            EXPECT_TRUE(replaydriver::readsSoundly(bytes.data(), bytes.size())) << name;
        else
            ADD_FAILURE() << "no reader for " << name;
    }
}

} // namespace
