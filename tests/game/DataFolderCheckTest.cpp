/*
 * Runs the data folder check against a private copy of the built folder, damaged differently in
 * each case, and compares the whole text it returns. An intact folder gives an empty string;
 * otherwise there is one line per problem, joined by newlines with none at the end. Because whole
 * strings are compared, an extra, missing or reordered line fails a case. The last case covers the
 * variant that ends the process instead of returning text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "game/DataFolderCheck.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A private copy of the built data folder, which each case damages.
class DataFolderCheck : public ::testing::Test {
protected:
    void SetUp() override { copyDataFiles(KORVANE_DATA_DIR, temp.path()); }
    // The text is copied into a std::string within the same statement, while the object the check
    // returned is still alive.
    std::string problems() const { return checkDataFolder(folder.c_str())->chars(); }
    std::string line(const std::string& name, const std::string& reason) const {
        return "korvane: data file " + (folder / name).string() + ": " + reason;
    }
    // Must stay declared before `folder`: members are initialised in declaration order, and
    // `folder` takes its path from this one.
    TempFolder temp{"korvane-check"};
    const fs::path folder = temp.path();
};

TEST_F(DataFolderCheck, TheBuiltFolderPassesAndEveryFileItHoldsIsRequired) {
    EXPECT_EQ(problems(), "");
    // Whatever the build writes but the licence is something the game reads.
    std::vector<std::string> names;
    // The names are gathered before any file moves, since renaming entries during a directory
    // iteration leaves it unspecified what the iterator sees.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    for (const std::string& name : names) {
        if (name == "dejavu-licence.txt") continue;
        SCOPED_TRACE(name);
        // Set aside next to the folder, not in it, so the folder truly lacks the file and the
        // rename stays within one parent directory.
        fs::path aside = folder.parent_path() / (folder.filename().string() + "-aside");
        fs::rename(folder / name, aside);
        std::string said = problems();
        fs::rename(aside, folder / name);
        // Without the first archive part the folder counts as holding no game data at all, so one
        // general message replaces the line for the file.
        if (name == "app0.bin")
            EXPECT_EQ(said,
                      "korvane: no game data in " + folder.string() + " (build it, or point --data at it)");
        else
            EXPECT_EQ(said, line(name, "no such file"));
    }
}

TEST_F(DataFolderCheck, FilesThatCannotBeReadWithoutEndAreNamedEachOnItsLine) {
    // Each a file a reader would block on, read without end, or cannot read at all.
    fs::remove(folder / "layout");
    ASSERT_EQ(mkfifo((folder / "layout").c_str(), 0644), 0);
    fs::remove(folder / "p3d.bin");
    fs::create_symlink("/dev/urandom", folder / "p3d.bin");
    fs::remove(folder / "f13.bin");
    fs::create_directory(folder / "f13.bin");
    fs::remove(folder / "motor.wav");
    fs::create_symlink(folder / "nowhere.wav", folder / "motor.wav");
    // The expected order is the check's own, not the order of the damage above: "layout" was
    // spoiled first but comes third. Links are followed, so the dangling one reads as a missing
    // file.
    EXPECT_EQ(problems(),
              line("p3d.bin", "not a regular file") + "\n" + line("f13.bin", "a folder, not a file") + "\n" +
                  line("layout", "not a regular file") + "\n" + line("motor.wav", "no such file"));
}

// As root, the check runs in the child process EXPECT_EXIT starts, so the dropped ids never reach
// later tests. The group is changed first, because after setuid the process may no longer change
// it. Mode 0755 lets that other user enter the folder. Status 3 means the ids could not be
// dropped, 1 that the text differed.
TEST_F(DataFolderCheck, UnreadableFilesAreNamed) {
    ::chmod(folder.c_str(), 0755);
    ::chmod((folder / "help.txt").c_str(), 0);
    const std::string expected = line("help.txt", "permission denied");
    if (geteuid() != 0) {
        EXPECT_EQ(problems(), expected);
        return;
    }
    // Root reads files whatever their mode: the check runs as an ordinary user.
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0) std::exit(3);
            std::string said = problems();
            std::fprintf(stderr, "%s\n", said.c_str());
            std::exit(said == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "permission denied");
}

TEST_F(DataFolderCheck, TheArchiveNeedsEveryPartItsEntryTableDescribes) {
    std::vector<std::string> parts;
    for (int k = 0; fs::exists(folder / ("app" + std::to_string(k) + ".bin")); ++k)
        parts.push_back("app" + std::to_string(k) + ".bin");
    // With three parts or more, parts[1] is neither app0.bin, which holds the entry table, nor the
    // last part, whose needed size differs.
    ASSERT_GE(parts.size(), 3u);
    const std::string last = parts.back(), middle = parts[1];
    auto size = fs::file_size(folder / last);

    // The last part is needed to its last byte; one before it is a whole part.
    fs::resize_file(folder / last, size - 1);
    EXPECT_EQ(problems(), line(last, "cut short: " + std::to_string(size - 1) + " of the " +
                                         std::to_string(size) + " bytes the archive needs"));
    fs::resize_file(folder / last, size);
    fs::resize_file(folder / middle, 100);
    fs::remove(folder / last);
    // Both parts are reported in one run: a short part does not stop the check from looking at
    // those after it.
    EXPECT_EQ(problems(), line(middle, "cut short: 100 of the 32768 bytes the archive needs") + "\n" +
                              line(last, "no such file"));
}

TEST_F(DataFolderCheck, ADamagedEntryTableIsNamedNotItsImaginaryParts) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // The last total is the entry's 4294967295 bytes plus the 8 bytes of the file written here,
    // 4294967303. It no longer fits in 32 bits, so a sum kept in that width would wrap to 7 and
    // look harmless.
    const Case cases[] = {
        {{}, "its entry table is cut short"},
        {{3, 100, 10, 1, 'a'}, "its entry table is cut short"}, // three entries, then the file ends
        // One entry of 2^32 - 1 bytes: far more parts than any archive of the game.
        {{1, 100, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0},
         "its entry table describes 4294967303 bytes of pictures; damaged"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the check opens the file.
        std::ofstream(folder / "app0.bin", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(problems(), line("app0.bin", c.reason));
    }
}

TEST_F(DataFolderCheck, AFolderWithoutGameDataSaysSoInOneLine) {
    const std::string expected = " (build it, or point --data at it)";
    EXPECT_EQ(checkDataFolder("/nonexistent/korvane")->chars(),
              "korvane: no game data in /nonexistent/korvane" + expected);
    // --data naming a file rather than a folder.
    std::string file = (folder / "help.txt").string();
    EXPECT_EQ(checkDataFolder(file.c_str())->chars(), "korvane: no game data in " + file + expected);
    // A path this long gets its own message, with the name given in full, although no such folder
    // exists either.
    std::string longFolder(300, 'x');
    EXPECT_EQ(checkDataFolder(longFolder.c_str())->chars(),
              "korvane: data folder " + longFolder + ": path too long");
}

TEST_F(DataFolderCheck, ProblemsEndTheProgramWithStatus2) {
    fs::remove(folder / "p3d.bin");
    // The call must end the child process itself; returning would fail the case. The pattern is
    // matched against what the child wrote to stderr, with `.*` standing for the temporary
    // folder's path.
    EXPECT_EXIT(requireUsableDataFolder(folder.c_str()), testing::ExitedWithCode(2),
                "korvane: data file .*/p3d.bin: no such file");
}

} // namespace
