#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/ReaderDrivers.h"

namespace {

// Every malformed file that once troubled a reader is replayed through it.
TEST(KeptInputs, ReplayWithoutFault) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_SOURCE_DIR "/tests/media/inputs"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = file.filename().string();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (name.rfind("archive-", 0) == 0) readerdrivers::exerciseArchive(bytes.data(), bytes.size());
        if (name.rfind("model-", 0) == 0) readerdrivers::exerciseModels(bytes.data(), bytes.size());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
    }
    std::filesystem::remove_all(readerdrivers::scratchFolder());
    setProgramFolder("./");
}

} // namespace
