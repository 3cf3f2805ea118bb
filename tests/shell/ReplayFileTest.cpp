// The replay file's writer and reader, and the frame hashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/core/FrameHashes.h"
#include "shell/core/PresentedScreen.h"
#include "shell/core/ReplayFile.h"
#include "support/TempFolder.h"

namespace {

using Kind = ReplayEvent::Kind;

// DamageIsNamedWithItsOffset patches the encoded form of this header at fixed offsets, such as 20
// for the width and 41 for the saved state. Changing a field here, above all the 24 bytes of
// savedState, can shift what those offsets hit.
ReplayHeader sampleHeader() {
    ReplayHeader h;
    h.gameVersion = "1.2.3";
    h.startTick = 0xFFFFFFF0u; // the clock wraps during the session
    h.width = 480;
    h.height = 640;
    h.deviceName = "Smartphone";
    h.mute = true;
    h.dataFingerprint = 0x0123456789abcdefULL;
    h.savedKind = ReplaySavedState::Present;
    h.savedState = {1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 20, 0, 20, 0, 7, 1, 9, 2};
    return h;
}

// Every kind of event, with values at the edges of each encoding: inline and
// long deltas, a clock going back and wrapping, runs of equal readings longer
// than one repeat byte holds, and inputs between readings of the same value.
std::vector<ReplayEvent> sampleEvents() {
    // For a Tick, the third value is the clock reading itself and the second is how often it was
    // read in a row. Counted from the start tick, the first readings lie 0, 62 and 125 ahead, so
    // they step by 0, 62 and 63, and 0xFFFFFFF0 + 62 already wraps to 46. The last one goes from 2
    // to 0x80000001, a step of 0x7FFFFFFF. Neighbouring Ticks need different readings, because the
    // writer is handed single readings and could not see where one entry ends.
    return {
        {Kind::Tick, 1, static_cast<int32_t>(0xFFFFFFF0u), 0}, // delta 0
        {Kind::Tick, 1, static_cast<int32_t>(0xFFFFFFF0u + 62), 0},
        {Kind::Tick, 200, static_cast<int32_t>(0xFFFFFFF0u + 125), 0},
        {Kind::Sleep, 1, 0, 0},
        {Kind::Sleep, 1, 62, 0},
        {Kind::Sleep, 1, 63, 0},
        {Kind::Sleep, 1, static_cast<int32_t>(0xFFFFFFFFu), 0},
        {Kind::Tick, 3, 5, 0}, // wrapped
        {Kind::Press, 1, 5, 0},
        {Kind::Tick, 2, 5, 0}, // the same reading again after an input
        {Kind::Release, 1, 255, 0},
        {Kind::Keystroke, 1, -128, 0},
        {Kind::TapDown, 1, -3, 700},
        {Kind::TapUp, 1, 16777216, -16777216},
        {Kind::Resize, 1, 1, 32767},
        {Kind::Tick, 1, 2, 0}, // back in time
        {Kind::Stop, 1, 0, 0},
        {Kind::Tick, 1, static_cast<int32_t>(0x80000001u), 0}, // the largest jump there is
    };
}

// The reason can be filled even when ok is true: a recording without its end mark is still read,
// and says so there.
struct Read {
    bool ok = false;
    ReplayHeader header;
    std::vector<ReplayEvent> events;
    std::string reason;
    size_t offset = 0;
};

// Starts from an empty result on each call, so nothing from an earlier read can make a later check
// pass.
Read read(const std::vector<uint8_t>& bytes) {
    Read r;
    r.ok = readReplay(bytes.data(), bytes.size(), r.header, r.events, r.reason, r.offset);
    return r;
}

// Compares field by field so that a failure names the field. A field added to ReplayHeader needs a
// line here, or its loss in the file goes unnoticed.
void expectSameHeader(const ReplayHeader& a, const ReplayHeader& b) {
    EXPECT_EQ(a.formatVersion, b.formatVersion);
    EXPECT_EQ(a.gameVersion, b.gameVersion);
    EXPECT_EQ(a.startTick, b.startTick);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.deviceName, b.deviceName);
    EXPECT_EQ(a.mute, b.mute);
    EXPECT_EQ(a.optionBits, b.optionBits);
    EXPECT_EQ(a.dataFingerprint, b.dataFingerprint);
    EXPECT_EQ(a.savedKind, b.savedKind);
    EXPECT_EQ(a.savedState, b.savedState);
}

// Takes the same session through encode and readReplay in memory, then through a writer fed call
// by call and loadReplay from disk.
TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const ReplayHeader header = sampleHeader();
    const std::vector<ReplayEvent> events = sampleEvents();
    Read r = read(ReplayWriter::encode(header, events));
    ASSERT_TRUE(r.ok) << r.reason << " at " << r.offset;
    expectSameHeader(r.header, header);
    EXPECT_EQ(r.events, events);

    // The writer's file as the session goes is the same bytes.
    TempFolder temp("korvane-replay");
    const std::string path = (temp / "session.replay").string();
    ReplayWriter writer;
    std::string why;
    ASSERT_TRUE(writer.open(path, header, why)) << why;
    for (const ReplayEvent& e : events) {
        // The writer takes one reading per call, so an event with count 200 becomes 200 calls that
        // it has to gather into one run again. A sleep is passed on once whatever its count, which
        // is why the sample sleeps all have count 1.
        if (e.kind == Kind::Tick)
            for (uint32_t i = 0; i < e.count; ++i) writer.tick(static_cast<uint32_t>(e.a));
        else if (e.kind == Kind::Sleep)
            writer.sleep(static_cast<uint32_t>(e.a));
        else
            writer.input(e);
    }
    // The file is read back only after finish, since the comparison below needs the complete
    // recording.
    ASSERT_TRUE(writer.finish());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, ReplayWriter::encode(header, events));
    ReplayHeader loadedHeader;
    std::vector<ReplayEvent> loaded;
    std::string error;
    ASSERT_TRUE(loadReplay(path, loadedHeader, loaded, error)) << error;
    EXPECT_EQ(loaded, events);
}

TEST(ReplayFile, OnlyChangesAreWritten) {
    // A frame of a paced loop: a sleep, then a few readings of the same time.
    std::vector<ReplayEvent> events;
    // Each frame makes six clock calls, one sleep and five readings, with the time going 40, 80,
    // up to 40000. The 6000 calls must fit in fewer than 3060 bytes, 60 of them allowed for what
    // is not a frame.
    for (int32_t frame = 0; frame < 1000; ++frame) {
        events.push_back({Kind::Sleep, 1, 40, 0});
        events.push_back({Kind::Tick, 5, 40 * (frame + 1), 0});
    }
    ReplayHeader header;
    header.gameVersion = "1.0.0";
    const std::vector<uint8_t> bytes = ReplayWriter::encode(header, events);
    EXPECT_LT(bytes.size(), 60u + 3 * 1000); // three bytes a frame at most
    Read r = read(bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.events, events);
}

// Every damage is refused with its reason and the offset where it starts.
TEST(ReplayFile, DamageIsNamedWithItsOffset) {
    const std::vector<uint8_t> good = ReplayWriter::encode(sampleHeader(), {{Kind::Press, 1, 5, 0}});
    const size_t events = good.size() - 3; // the press (two bytes), then the end mark
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
        size_t offset;
    };
    // Copies the good file, drops `cut` bytes from its end, then writes the replacement from `at`
    // on, appending once it passes the end. With a cut of 3 at `events`, the press and the end
    // mark are gone, so the two new bytes become the last ones in the file.
    auto with = [&](size_t at, std::vector<uint8_t> replacement, size_t cut = 0) {
        std::vector<uint8_t> b = good;
        b.resize(b.size() - cut);
        for (size_t i = 0; i < replacement.size(); ++i) {
            if (at + i < b.size())
                b[at + i] = replacement[i];
            else
                b.push_back(replacement[i]);
        }
        return b;
    };
    // A cut is reported where the bytes run out, a bad value where that value starts. So the
    // unknown event is named at its own byte, but a bad key code one byte later, after the byte
    // for the kind. Numbers in the header have their low byte first: 0x01, 0x20 is 0x2001, or
    // 8193, while the height stays 640. The saved state is changed at 41 but refused at 65, 24
    // bytes on, which is the length of the sample's saved state.
    const Case cases[] = {
        {"empty", {}, "not a replay file", 0},
        {"another file", with(0, {'P', 'N', 'G'}), "not a replay file", 0},
        {"a newer format", with(8, {2, 0}), "format version 2, newer than this build reads (1)", 8},
        {"a format of none", with(8, {0, 0}), "format version 0, newer than this build reads (1)", 8},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20),
         "cut short in the header", 20},
        {"a size too large", with(20, {0x01, 0x20}), "game size 8193x640 out of range", 20},
        {"an unknown device", with(24, {7}), "unknown device kind 7", 24},
        {"a changed saved state", with(41, {9}), "the saved state does not match its fingerprint", 65},
        {"an unknown event", with(events, {0x99}), "unknown event 0x99", events},
        {"a key code out of range", with(events, {0x80, 0x80, 0x04}), "a key code out of range", events + 1},
        {"a number too long", with(events, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "number too large in a sleep", events + 1},
        {"cut in an event", with(events, {0x83, 0x02}, 3), "cut short in a tap", events + 2},
        {"bytes after the end", with(good.size(), {0x00}), "bytes after the end mark", good.size()},
    };
    for (const Case& c : cases) {
        Read r = read(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.reason, c.reason) << c.what;
        EXPECT_EQ(r.offset, c.offset) << c.what;
    }
}

// A recording cut off anywhere (a crash, a full disk) reads up to the cut or is
// refused at it; it never reads past the bytes there are.
TEST(ReplayFile, EveryCutIsReadOrRefusedWithinTheFile) {
    const std::vector<uint8_t> good = ReplayWriter::encode(sampleHeader(), sampleEvents());
    // Tries every length from 0 to one byte short of the whole file, so the end mark is missing
    // each time.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        Read r = read(cut);
        if (!r.ok) {
            EXPECT_LE(r.offset, n) << n;
        } else {
            // A cut may lose events but must not make up new ones.
            EXPECT_LE(r.events.size(), sampleEvents().size()) << n;
            EXPECT_EQ(r.reason, "no end mark") << n; // said, though played
            EXPECT_EQ(r.offset, n) << n;
        }
    }
    Read whole = read(good);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.reason, "");
}

TEST(ReplayFile, ALoadNamesTheFileProblem) {
    TempFolder temp("korvane-replay");
    ReplayHeader header;
    std::vector<ReplayEvent> events;
    std::string error;
    EXPECT_FALSE(loadReplay((temp / "none").string(), header, events, error));
    EXPECT_EQ(error, "no such file");
    // A folder exists but holds no recording, so it needs its own message instead of "no such
    // file".
    EXPECT_FALSE(loadReplay(temp.path(), header, events, error));
    EXPECT_EQ(error, "a folder, not a file");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before loadReplay opens it.
    std::ofstream((temp / "text").string()) << "3600 press fire\n";
    EXPECT_FALSE(loadReplay((temp / "text").string(), header, events, error));
    // loadReplay joins the reader's reason and offset into one message.
    EXPECT_EQ(error, "not a replay file at offset 0");
}

TEST(FrameHashes, TheHashIsOfTheColourAndTheSize) {
    const uint32_t a[4] = {0x00112233, 0xFF445566, 0x12000000, 0x00FFFFFF};
    const uint32_t b[4] = {0xAB112233, 0x00445566, 0x00000000, 0x55FFFFFF}; // top bytes differ only
    EXPECT_EQ(frameHash(a, 2, 2), frameHash(b, 2, 2));
    // The pixels are the same sixteen bytes, so only the size can make these hashes differ.
    EXPECT_NE(frameHash(a, 2, 2), frameHash(a, 4, 1));
    // Differs from `a` only in the lowest bit of the last pixel, which shows that the hash reaches
    // the end of the array.
    uint32_t c[4] = {0x00112233, 0xFF445566, 0x12000000, 0x00FFFFFE};
    EXPECT_NE(frameHash(a, 2, 2), frameHash(c, 2, 2));
    // The two words of a 0 x 0 size, nothing else.
    EXPECT_EQ(frameHash(nullptr, 0, 0), 0x08328807b4eb6fedULL);
}

TEST(FrameHashes, TheScreenIsWhatWasPresented) {
    IntArray pixels = IntArray::create(4 * 3);
    // Gives each pixel its own grey, 0x050505 for pixel 5, so one copied to the wrong place shows.
    for (int32_t i = 0; i < 12; ++i) pixels[i] = 0x010101 * i;
    PresentedScreen screen;
    // The last four numbers are left, top, right and bottom, with right and bottom left out:
    // columns 1 and 2 of row 1, which are indexes 1 * 4 + 1 = 5 and 6.
    screen.paint(pixels, 4, 3, 1, 1, 3, 2); // two pixels of the middle row
    // Pixels that were never painted read as 0.
    std::vector<uint32_t> expected(12, 0);
    expected[5] = pixels[5];
    expected[6] = pixels[6];
    EXPECT_EQ(screen.pixels(), expected);
    EXPECT_EQ(screen.hash(), frameHash(expected.data(), 4, 3));
    // A 4 x 4 frame needs 16 pixels and the array has 12, so the call must leave the screen at its
    // earlier 4 x 3 size.
    screen.paint(pixels, 4, 4, 0, 0, 4, 4); // pixels that do not cover the frame: nothing
    EXPECT_EQ(screen.width(), 4);
    EXPECT_EQ(screen.height(), 3);
}

TEST(FrameHashes, HashFilesAreReadStrictly) {
    std::vector<uint64_t> hashes;
    std::string why;
    EXPECT_TRUE(FrameHashes::parse("1 0123456789abcdef\n2 ffffffffffffffff\n", hashes, why)) << why;
    EXPECT_EQ(hashes, (std::vector<uint64_t>{0x0123456789abcdefULL, ~0ULL}));
    // An empty text is valid. The vector still holds the two hashes from the call before, so this
    // also shows that parse clears it.
    EXPECT_TRUE(FrameHashes::parse("", hashes, why));
    EXPECT_TRUE(hashes.empty());
    struct Case {
        const char* text;
        const char* why;
    };
    // Each line must carry its own number, counted from 1, one space and 16 lowercase hex digits.
    // The cases break this with a wrong first number, a skipped number, capitals, 15 digits, a
    // trailing space and an empty line. The message quotes the number that was expected, so a 3 on
    // the second line is answered with 2.
    for (const Case& c : {Case{"2 0123456789abcdef\n", "line 1: not '1 <16 hex digits>'"},
                          Case{"1 0123456789abcdef\n3 0123456789abcdef\n", "line 2: not '2 <16 hex digits>'"},
                          Case{"1 0123456789ABCDEF\n", "line 1: not '1 <16 hex digits>'"},
                          Case{"1 0123456789abcde\n", "line 1: not '1 <16 hex digits>'"},
                          Case{"1 0123456789abcdef \n", "line 1: not '1 <16 hex digits>'"},
                          Case{"\n", "line 1: not '1 <16 hex digits>'"}}) {
        EXPECT_FALSE(FrameHashes::parse(c.text, hashes, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

} // namespace
