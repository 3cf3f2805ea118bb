#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/TerrainDriver.h"

// Drawings kept in tests/ui/inputs/terrain-* once made the terrain's fast march and
// the reference march draw different frames (the fuzz target fuzz_terrain found
// them); each is replayed the way the target runs it, and as the target ran when
// they were found (a larger frame, a map holding many more crossings).
TEST(KeptTerrainInputs, FastAndReferenceMarchesAgree) {
    const std::filesystem::path folder = std::filesystem::path(KORVANE_SOURCE_DIR) / "tests/ui/inputs";
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("terrain-", 0) != 0) continue;
        ++kept;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(terraindriver::pathsAgree(bytes.data(), bytes.size())) << name;
        EXPECT_TRUE(terraindriver::pathsAgree(bytes.data(), bytes.size(), terraindriver::kFormerWidth,
                                              terraindriver::kFormerHeight,
                                              terraindriver::kFormerEdgeRecordLimit))
            << name;
    }
    EXPECT_GT(kept, 0);
}
