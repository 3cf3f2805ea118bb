#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fuzz/ReaderDrivers.h"
#include "support/KeptInputs.h"

namespace {

// Every malformed file that once troubled a reader is replayed through it.
TEST(KeptInputs, ReplayWithoutFault) {
    const std::vector<KeptInput> files = keptInputs("media");
    ASSERT_FALSE(files.empty());
    for (const KeptInput& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<uint8_t>& bytes = file.bytes;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (file.name.rfind("archive-", 0) == 0) {
            // As the fuzz target runs, and with the game's picture size bound.
            readerdrivers::exerciseArchive(bytes.data(), bytes.size());
            readerdrivers::exerciseArchive(bytes.data(), bytes.size(), Vilib::kMaxPicturePixels);
        }
        if (file.name.rfind("model-", 0) == 0) readerdrivers::exerciseModels(bytes.data(), bytes.size());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
    }
    std::filesystem::remove_all(readerdrivers::scratchFolder());
    setProgramFolder("./");
}

} // namespace
