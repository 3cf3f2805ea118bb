#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "runtime/Files.h"
#include "runtime/InputStream.h"
#include "runtime/Runtime.h"
#include "runtime/SavedState.h"
#include "runtime/Vdisplay.h"

namespace {

// A display that only offers the file operations.
struct FileDisplay : Vdisplay {
    String* deviceName() override { return intern("PocketPC"); }
    bool requestPaint(const IntArray&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        return true;
    }
    void playWave(const char*) override {}
};

// Each test gets an empty program folder of its own.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("korvane-files-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(setProgramFolder(folder.string().c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void writeRaw(const char* name, const void* bytes, size_t n) {
        std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes, 1, n, f);
        std::fclose(f);
    }

    std::filesystem::path folder;
    Ref<FileDisplay> display{new FileDisplay()};
};

TEST_F(Files, PathsResolveAgainstTheFolderAndLongOnesAreRefused) {
    char path[kMaxPath];
    ASSERT_TRUE(resolvePath("/p3d.bin", path));
    char same[kMaxPath];
    ASSERT_TRUE(resolvePath("p3d.bin", same));
    EXPECT_STREQ(path, same);
    EXPECT_EQ(std::string(path), (folder / "p3d.bin").string());

    std::string longName(kMaxPath, 'x');
    EXPECT_FALSE(resolvePath(longName.c_str(), path));
    EXPECT_EQ(openDataFile(longName.c_str(), "rb"), nullptr);
}

TEST_F(Files, StreamsReadWhatIsThereAndFailCleanly) {
    const char text[] = "abcdef";
    writeRaw("t.txt", text, 6);
    EXPECT_FALSE(openStream("missing.txt"));
    Ref<InputStream> s = openStream("/t.txt"); // a leading slash names the same file
    ASSERT_TRUE(s);
    ByteArray bytes = ByteArray::create(4);
    EXPECT_EQ(s->read(bytes, 1, 10), 3); // never past the array
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 'a');
    EXPECT_EQ(bytesLeft(s->file), 3); // and the read position stays
    EXPECT_EQ(s->read(bytes, 0, 4), 3);
    EXPECT_EQ(bytes[0], 'd');
    EXPECT_EQ(bytesLeft(s->file), 0);
    EXPECT_EQ(s->read(bytes, 0, 4), -1); // at the end
    EXPECT_EQ(s->readByte(), -1);
    s->close();
    EXPECT_EQ(s->read(bytes, 0, 4), -1); // no file open
    EXPECT_EQ(s->readByte(), -1);
    ASSERT_TRUE(s->open("t.txt"));
    EXPECT_EQ(s->readByte(), 'a');
    EXPECT_EQ(s->readByte(), 'b');
    s->close();
}

TEST_F(Files, BufferedReadingOfBytesAndStrings) {
    const unsigned char data[] = {0x00, 0x03, 'T', 'a', 'n', 0x00, 0x00, 0x00, 0x05, 'x'};
    writeRaw("m.bin", data, sizeof data);
    initRuntime();
    setReadStream(openStream("m.bin"));
    Ref<String> name = readString();
    ASSERT_TRUE(name);
    EXPECT_STREQ(name->text, "Tan");
    EXPECT_FALSE(readString());     // length 0: no string
    Ref<String> cut = readString(); // 5 bytes announced, 1 there: the rest read as 0xFF
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->length(), 5);
    EXPECT_EQ(static_cast<unsigned char>(cut->text[1]), 0xFF);
    EXPECT_EQ(readByte(), -1);
    EXPECT_FALSE(readString()); // a length cut off by the end
    setReadStream(nullptr);
    EXPECT_EQ(readByte(), -1);
}

TEST_F(Files, WholeFileReadAndWrite) {
    ByteArray out = ByteArray::create(5);
    for (int i = 0; i < 5; ++i) out[i] = static_cast<uint8_t>(10 + i);
    EXPECT_TRUE(display->writeFile("/w.bin", out));
    ByteArray in = ByteArray::create(5);
    EXPECT_TRUE(display->readFile("w.bin", in));
    EXPECT_EQ(std::memcmp(in.data, out.data, 5), 0);
    ByteArray longer = ByteArray::create(6);
    EXPECT_FALSE(display->readFile("w.bin", longer)); // short read is a failure
    EXPECT_FALSE(std::filesystem::exists(folder / "w.bin.tmp"));
}

TEST_F(Files, AFailedWriteKeepsTheOldFile) {
    ByteArray old = ByteArray::create(3);
    old[0] = 7;
    ASSERT_TRUE(display->writeFile("korvane", old));
    // A folder where the temporary file must go makes the write fail.
    std::filesystem::create_directory(folder / "korvane.tmp");
    ByteArray fresh = ByteArray::create(3);
    fresh[0] = 9;
    EXPECT_FALSE(display->writeFile("korvane", fresh));
    ByteArray back = ByteArray::create(3);
    ASSERT_TRUE(display->readFile("korvane", back));
    EXPECT_EQ(back[0], 7);
}

TEST_F(Files, SavedStateRoundTrip) {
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

TEST_F(Files, EntriesWrapAndShortFilesStartAfresh) {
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
}

TEST_F(Files, DifficultyOutOfRangeBecomesZero) {
    unsigned char bytes[24] = {2, 0, 4, 0, 9, 0};
    writeRaw("korvane", bytes, sizeof bytes);
    SavedState state;
    CampaignState campaign;
    state.load(*display, campaign);
    EXPECT_EQ(campaign.side, 2);
    EXPECT_EQ(campaign.front, 4);
    EXPECT_EQ(campaign.difficulty, 0);
}

} // namespace
