#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/core/DataFolderSearch.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(DataFolderSearch, BesideTheExecutableThenRelativeThenTheConfiguredPath) {
    std::vector<std::string> c = dataFolderCandidates("/opt/game/bin");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], "/opt/game/bin/data");
    // The build's relative path from the executable's folder to the data folder.
    EXPECT_EQ(c[1], (fs::path("/opt/game/bin") / KORVANE_TEST_DATA_FROM_BINDIR).lexically_normal().string());
    EXPECT_EQ(c[2], KORVANE_TEST_INSTALLED_DATADIR);
}

TEST(DataFolderSearch, TheFirstFolderWithGameDataWins) {
    TempFolder temp("korvane-search");
    const fs::path top = temp.path();
    for (const char* sub : {"a", "b", "c"}) fs::create_directories(top / sub);
    std::ofstream(top / "b" / "app0.bin") << "x";
    std::ofstream(top / "c" / "app0.bin") << "x";
    fs::create_directories(top / "a" / "app0.bin"); // a folder of that name is no game data
    std::vector<std::string> c = {(top / "a").string(), (top / "b").string(), (top / "c").string()};
    EXPECT_EQ(findDataFolder(c), (top / "b").string());
    fs::remove_all(top / "b");
    fs::remove_all(top / "c");
    EXPECT_EQ(findDataFolder(c), (top / "a").string()); // none: the first, for the error
}

} // namespace
