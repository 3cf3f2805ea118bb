#include <gtest/gtest.h>

#include <vector>

#include "fuzz/TerrainDriver.h"
#include "support/KeptInputs.h"

// Drawings kept in tests/ui/inputs/terrain-* once made the terrain's fast march and
// the reference march draw different frames (the fuzz target fuzz_terrain found
// them); each is replayed the way the target runs it, and as the target ran when
// they were found (a larger frame, a map holding many more crossings, both pools
// of render workers).
TEST(KeptTerrainInputs, FastAndReferenceMarchesAgree) {
    const std::vector<KeptInput> kept = keptInputs("ui", "terrain-");
    for (const KeptInput& file : kept) {
        const std::string& name = file.name;
        const std::vector<uint8_t>& bytes = file.bytes;
        EXPECT_TRUE(terraindriver::pathsAgree(bytes.data(), bytes.size())) << name;
        EXPECT_TRUE(terraindriver::pathsAgree(
            bytes.data(), bytes.size(), terraindriver::kFormerWidth, terraindriver::kFormerHeight,
            terraindriver::kFormerEdgeRecordLimit, terraindriver::Workers::Both))
            << name;
    }
    EXPECT_FALSE(kept.empty());
}
