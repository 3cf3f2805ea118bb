#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/Files.h"
#include "runtime/FolderFixture.h"
#include "runtime/InputStream.h"
#include "runtime/Runtime.h"
#include "runtime/Vdisplay.h"

namespace {

using Files = FolderFixture;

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

TEST_F(Files, StreamsGiveNoMoreThanTheFileHeldWhenOpened) {
    writeRaw("grow.bin", "abcd", 4);
    const char* why = "unset";
    EXPECT_FALSE(openStream("missing.bin", &why));
    EXPECT_STREQ(why, "no such file");
    Ref<InputStream> s = openStream("grow.bin");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytesLeft(), 4);
    // Bytes written after the open are not read: a growing file cannot feed a reader without end.
    std::FILE* more = std::fopen((folder / "grow.bin").string().c_str(), "ab");
    std::fputs("efgh", more);
    std::fclose(more);
    EXPECT_EQ(s->readByte(), 'a');
    ByteArray bytes = ByteArray::create(16);
    EXPECT_EQ(s->read(bytes, 0, 16), 3);
    EXPECT_EQ(s->bytesLeft(), 0);
    EXPECT_EQ(s->read(bytes, 0, 16), -1);
    EXPECT_EQ(s->readByte(), -1);
    s->close();
    EXPECT_EQ(s->bytesLeft(), 0);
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

TEST_F(Files, StringsReadARunAtATimeAsByteByByte) {
    // Files of strings of every length up to past the 512-byte buffer, cut off
    // anywhere (in a length, in a string, after a whole one), read through both
    // ways with single bytes in between: the same strings, the same bytes after.
    std::mt19937 random(3);
    for (int file = 0; file < 40; ++file) {
        std::vector<unsigned char> data;
        while (data.size() < 6000) {
            const int32_t n = random() % 4 == 0 ? static_cast<int32_t>(random() % 2000) : random() % 40;
            data.push_back(static_cast<unsigned char>(n >> 8));
            data.push_back(static_cast<unsigned char>(n));
            for (int32_t i = 0; i < n; ++i) data.push_back(static_cast<unsigned char>(random()));
            data.push_back(static_cast<unsigned char>(random()));
        }
        data.resize(random() % data.size());
        writeRaw("s.bin", data.data(), data.size());
        auto readAll = [](Ref<String> (*read)()) {
            initRuntime();
            setReadStream(openStream("s.bin"));
            std::vector<std::string> got;
            for (int32_t k = 0; k < 400; ++k) {
                Ref<String> s = read();
                got.push_back(s ? std::string(s->text, static_cast<size_t>(s->length())) : "(none)");
                got.push_back(std::to_string(readByte()));
            }
            setReadStream(nullptr);
            return got;
        };
        ASSERT_EQ(readAll(readString), readAll(readStringReference)) << "file " << file;
    }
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

// An array whose bytes could not be allocated is never taken as read, and
// never written as an empty file over the old one.
TEST_F(Files, AnArrayWithoutBytesIsNeitherReadNorWritten) {
    ByteArray old = ByteArray::create(3);
    old[0] = 7;
    ASSERT_TRUE(display->writeFile("korvane", old));
    ByteArray none;
    none.length = 3; // as ByteArray::create leaves it when memory is out
    const char* why = nullptr;
    EXPECT_EQ(Vdisplay::readPath((folder / "korvane").c_str(), none, &why), FileRead::Unreadable);
    EXPECT_FALSE(display->readFile("korvane", none));
    EXPECT_FALSE(display->writeFile("korvane", none, &why));
    EXPECT_STREQ(why, "out of memory");
    EXPECT_EQ(std::filesystem::file_size(folder / "korvane"), 3u);
}

// A file size limit makes the write itself fail part way, for every user.
TEST_F(Files, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    ByteArray old = ByteArray::create(3);
    old[0] = 7;
    ASSERT_TRUE(display->writeFile("korvane", old));
    ByteArray fresh = ByteArray::create(64);
    fresh[0] = 9;
    const char* why = nullptr;
    bool written = true;
    {
        FileSizeLimit limit(16); // nothing else may be written meanwhile
        written = display->writeFile("korvane", fresh, &why);
    }
    EXPECT_FALSE(written);
    EXPECT_STREQ(why, systemReason(EFBIG));
    ByteArray back = ByteArray::create(3);
    ASSERT_TRUE(display->readFile("korvane", back));
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // korvane alone

    // A folder in the file's place: the rename fails, and again nothing is left.
    std::filesystem::create_directories(folder / "taken" / "inside");
    EXPECT_FALSE(display->writeFile("taken", fresh, &why));
    EXPECT_STREQ(why, systemReason(EISDIR));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

} // namespace
