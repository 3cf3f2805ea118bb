// The saved state: its 24-byte block, and the rules that keep the file safe:
// a file that cannot be read is never replaced, the write never goes through a
// link, and a failed write is reported.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "runtime/FolderFixture.h"
#include "runtime/SavedState.h"

namespace {

namespace fs = std::filesystem;
using SavedStateFile = FolderFixture;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeEntries(const fs::path& path, const std::array<int32_t, 12>& entries) {
    std::ofstream out(path, std::ios::binary);
    for (int32_t v : entries) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>((v >> 8) & 0xFF));
    }
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A saved state of the file's own folder, loaded and saved with the values it has.
struct Round {
    SavedState state;
    CampaignState campaign;
    PlayerState player{40, 20 << 15, 20, 0, 0};
};

TEST_F(SavedStateFile, SavedStateRoundTrip) {
    SavedState state;
    CampaignState campaign;
    state.load(*display, campaign); // no file: a fresh Allied campaign
    EXPECT_EQ(campaign.side, 1);
    EXPECT_EQ(campaign.front, 0);
    EXPECT_EQ(state.getEntry(8), 20);
    EXPECT_EQ(state.getEntry(9), 20);
    EXPECT_EQ(state.getEntry(7), 40);

    state.setEntry(4, 1234); // reserved entries are carried through
    campaign = {3, 7, 2, 11, true};
    PlayerState player{12, 0x98000, 17, 0x123 << 15, 0x45 << 15};
    ASSERT_TRUE(state.save(*display, campaign, player));

    SavedState again;
    CampaignState loaded;
    again.load(*display, loaded);
    EXPECT_EQ(loaded.side, 3);
    EXPECT_EQ(loaded.front, 7);
    EXPECT_EQ(loaded.difficulty, 2);
    EXPECT_EQ(loaded.enemiesLeft, 11);
    EXPECT_TRUE(loaded.soundOff);
    EXPECT_EQ(again.getEntry(4), 1234);
    EXPECT_EQ(again.getEntry(7), 12);
    EXPECT_EQ(again.getEntry(8), 0x13);
    EXPECT_EQ(again.getEntry(9), 17);
    EXPECT_EQ(again.getEntry(10), 0x123);
    EXPECT_EQ(again.getEntry(11), 0x45);

    ASSERT_TRUE(state.save(*display, campaign, player, false)); // a new game: no mission in progress
    again.load(*display, loaded);
    EXPECT_EQ(again.getEntry(10), 0);
}

TEST_F(SavedStateFile, EntriesWrapAndShortFilesStartAfresh) {
    SavedState state;
    state.setEntry(9, -1);
    EXPECT_EQ(state.getEntry(9), 65535);
    state.setEntry(3, 0x12345);
    EXPECT_EQ(state.getEntry(3), 0x2345);

    unsigned char bytes[23];
    for (int i = 0; i < 23; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
    bytes[0] = 2; // side German, but the file is one byte short
    bytes[1] = 0;
    writeRaw("korvane", bytes, sizeof bytes);
    CampaignState campaign;
    state.load(*display, campaign);
    EXPECT_EQ(campaign.side, 1); // not taken: a fresh Allied campaign
    EXPECT_EQ(campaign.front, 0);
    EXPECT_EQ(state.getEntry(10), 21 + 256 * 22); // the bytes read stay in the block
    EXPECT_EQ(state.getEntry(11), 23);            // the low byte of entry 11 only
    EXPECT_FALSE(state.savingOff);                // and a later save replaces the short file
    ASSERT_TRUE(state.save(*display, campaign, PlayerState{}));
    EXPECT_EQ(fs::file_size(folder / "korvane"), 24u);
}

TEST_F(SavedStateFile, DifficultyOutOfRangeBecomesZero) {
    unsigned char bytes[24] = {2, 0, 4, 0, 9, 0};
    writeRaw("korvane", bytes, sizeof bytes);
    SavedState state;
    CampaignState campaign;
    state.load(*display, campaign);
    EXPECT_EQ(campaign.side, 2);
    EXPECT_EQ(campaign.front, 4);
    EXPECT_EQ(campaign.difficulty, 0);
}

// What is at "korvane.tmp" before the save: a link to a file elsewhere (a
// write through it would cut that file down to the save), a link to a file
// that is not there (a write through it would make it), a temporary file an
// earlier run left behind, a folder. The save never follows, removes or
// blocks on it.
TEST_F(SavedStateFile, APlantedTemporaryIsNeverFollowed) {
    const std::string precious = "the player's other file";
    std::ofstream(folder / "victim") << precious;
    struct Case {
        const char* name;
        void (*plant)(const fs::path& at, const fs::path& victim);
    };
    const Case cases[] = {
        {"link to a file",
         [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
        {"link to nothing",
         [](const fs::path& at, const fs::path& victim) {
             fs::create_symlink(victim.string() + "-ghost", at);
         }},
        {"stale file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "left by a crash"; }},
        {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path saves = folder / c.name;
        fs::create_directory(saves);
        ASSERT_TRUE(setSaveFolder(saves.string().c_str()));
        c.plant(saves / "korvane.tmp", folder / "victim");
        const fs::file_status planted = fs::symlink_status(saves / "korvane.tmp");

        Round r;
        r.state.load(*display, r.campaign);
        ASSERT_TRUE(r.state.save(*display, r.campaign, r.player));

        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saves / "korvane")));
        EXPECT_EQ(fs::file_size(saves / "korvane"), 24u);
        EXPECT_EQ(contents(folder / "victim"), precious);
        EXPECT_FALSE(fs::exists(folder / "victim-ghost"));
        EXPECT_EQ(fs::symlink_status(saves / "korvane.tmp").type(), planted.type());
        EXPECT_EQ(namesIn(saves), (std::set<std::string>{"korvane", "korvane.tmp"}));
    }
}

// A save the player keeps elsewhere through a link is read through it; the save
// replaces the link with a file and leaves what it pointed to as it was.
TEST_F(SavedStateFile, ASaveThatIsALinkIsReadThroughButNeverWrittenThrough) {
    fs::create_directory(folder / "elsewhere");
    writeEntries(folder / "elsewhere" / "mine", {2, 3, 1, 7, 0, 0, 0, 41, 19, 18, 0, 0});
    const std::string before = contents(folder / "elsewhere" / "mine");
    fs::create_symlink(folder / "elsewhere" / "mine", folder / "korvane");

    Round r;
    r.state.load(*display, r.campaign);
    EXPECT_EQ(r.campaign.side, 2);
    EXPECT_EQ(r.campaign.front, 3);
    r.campaign.front = 4;
    ASSERT_TRUE(r.state.save(*display, r.campaign, r.player));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "korvane")));
    EXPECT_EQ(contents(folder / "elsewhere" / "mine"), before);
    SavedState again;
    CampaignState loaded;
    again.load(*display, loaded);
    EXPECT_EQ(loaded.front, 4);
}

// Something that is there but cannot be read, as every user (the superuser
// too) meets it: the game starts a fresh campaign, says so once, and never
// replaces the file, however often it saves.
TEST_F(SavedStateFile, ASaveThatCannotBeReadIsNeverReplaced) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& at);
        const char* reason;
    };
    const Case cases[] = {
        {"folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             std::ofstream(at / "inside") << "x";
         },
         "a folder, not a file"},
        {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "not a regular file"},
        {"dangling link", [](const fs::path& at) { fs::create_symlink(at.string() + "-gone", at); },
         "a link to a missing file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path saves = folder / c.name;
        fs::create_directory(saves);
        ASSERT_TRUE(setSaveFolder(saves.string().c_str()));
        c.make(saves / "korvane");
        const fs::file_type kind = fs::symlink_status(saves / "korvane").type();

        testing::internal::CaptureStderr();
        Round r;
        r.state.load(*display, r.campaign);
        EXPECT_TRUE(r.state.savingOff);
        EXPECT_FALSE(r.state.save(*display, r.campaign, r.player));
        EXPECT_FALSE(r.state.save(*display, r.campaign, r.player, false));
        const std::string written = testing::internal::GetCapturedStderr();

        EXPECT_EQ(r.campaign.side, 1); // a fresh campaign, played without saving
        EXPECT_EQ(written, "korvane: saved state " + (saves / "korvane").string() + ": " + c.reason +
                               "; playing without saving\n");
        EXPECT_EQ(fs::symlink_status(saves / "korvane").type(), kind);
        EXPECT_EQ(namesIn(saves), std::set<std::string>{"korvane"});
    }
}

TEST_F(SavedStateFile, ASaveItsOwnerCannotReadIsNeverReplaced) {
    if (::geteuid() == 0)
        GTEST_SKIP()
            << "the superuser reads a file of mode 000; tests/shell/save_folder_test.sh runs this case "
               "as an unprivileged user";
    writeEntries(folder / "korvane", {3, 2, 0, 6, 0, 0, 0, 40, 20, 20, 100, 200});
    const std::string before = contents(folder / "korvane");
    fs::permissions(folder / "korvane", fs::perms::none);

    testing::internal::CaptureStderr();
    Round r;
    r.state.load(*display, r.campaign);
    EXPECT_FALSE(r.state.save(*display, r.campaign, r.player));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvane: saved state " +
                                                          (folder / "korvane").string() +
                                                          ": permission denied; playing without saving\n");
    EXPECT_EQ(fs::status(folder / "korvane").permissions() & fs::perms::all, fs::perms::none);
    fs::permissions(folder / "korvane", fs::perms::owner_read);
    EXPECT_EQ(contents(folder / "korvane"), before);
}

// A save that fails (its folder is gone, or is a file) is reported once with
// the file and the reason, however often it fails, and works again once the
// cause is gone. (A write that fails part way: Files.AFailedWrite...)
TEST_F(SavedStateFile, AFailedSaveIsReportedOnceWithThePathAndTheReason) {
    struct Case {
        const char* name;
        bool aFile; // a file where the folder should be, else nothing
        const char* reason;
    };
    const Case cases[] = {{"missing folder", false, "no such file"},
                          {"file for a folder", true, "a part of the path is not a folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path saves = folder / c.name;
        if (c.aFile) std::ofstream(saves) << "x";
        ASSERT_TRUE(setSaveFolder(saves.string().c_str()));
        Round r;
        r.state.load(*display, r.campaign); // nothing there: a fresh campaign that saves
        EXPECT_FALSE(r.state.savingOff);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.state.save(*display, r.campaign, r.player));
        EXPECT_FALSE(r.state.save(*display, r.campaign, r.player));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "korvane: saved state " + (saves / "korvane").string() + ": not saved: " + c.reason + "\n");

        fs::remove(saves);
        fs::create_directory(saves);
        EXPECT_TRUE(r.state.save(*display, r.campaign, r.player));
        EXPECT_EQ(namesIn(saves), std::set<std::string>{"korvane"});
    }
}

// With no folder for the saved state (the shell found none and said so) the
// game neither reads nor writes one, and adds nothing to say.
TEST_F(SavedStateFile, NoFolderMeansNoSaving) {
    writeEntries(folder / "korvane", {2, 3, 1, 7, 0, 0, 0, 41, 19, 18, 0, 0});
    setNoSaveFolder();
    testing::internal::CaptureStderr();
    Round r;
    r.state.load(*display, r.campaign);
    EXPECT_FALSE(r.state.save(*display, r.campaign, r.player));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.campaign.side, 1);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"korvane"});
}

// A loaded mission in progress keeps its place (entries 10, 11) and enemy count
// (entry 3) through saves until a mission is set up; a new game clears it.
TEST_F(SavedStateFile, AMissionInProgressKeepsItsPlaceUntilAMissionIsSetUp) {
    writeEntries(folder / "korvane", {1, 4, 0, 9, 0, 0, 0, 30, 15, 12, 77, 88});
    Round r;
    r.state.load(*display, r.campaign);
    EXPECT_TRUE(r.state.keepsMissionPlace);
    r.player = {30, 15 << 15, 12, 0, 0}; // a player not placed on any battlefield yet
    r.campaign.enemiesLeft = 0;
    ASSERT_TRUE(r.state.save(*display, r.campaign, r.player));
    SavedState again;
    CampaignState loaded;
    again.load(*display, loaded);
    EXPECT_EQ(again.getEntry(3), 9);
    EXPECT_EQ(again.getEntry(10), 77);
    EXPECT_EQ(again.getEntry(11), 88);

    r.state.missionSetUp();
    r.player.x = 5 << 15;
    r.player.z = 6 << 15;
    r.campaign.enemiesLeft = 3;
    ASSERT_TRUE(r.state.save(*display, r.campaign, r.player));
    again.load(*display, loaded);
    EXPECT_EQ(again.getEntry(3), 3);
    EXPECT_EQ(again.getEntry(10), 5);
    EXPECT_EQ(again.getEntry(11), 6);

    // A new game from the menu before the mission is resumed: no mission in
    // progress any more, and later saves take the player's place again.
    Round fresh;
    fresh.state.load(*display, fresh.campaign);
    ASSERT_TRUE(fresh.state.save(*display, fresh.campaign, fresh.player, false));
    EXPECT_EQ(fresh.state.getEntry(10), 0);
    EXPECT_FALSE(fresh.state.keepsMissionPlace);
    fresh.player.z = 9 << 15;
    ASSERT_TRUE(fresh.state.save(*display, fresh.campaign, fresh.player));
    EXPECT_EQ(fresh.state.getEntry(11), 9);
}

} // namespace
