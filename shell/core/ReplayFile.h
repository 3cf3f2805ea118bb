#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The replay file: what the game thread took from outside during one session,
// so that the session plays again frame for frame. docs/replay-format.md
// describes the bytes; this is its one reader and its one writer.

// The newest format this build writes and reads; older ones it reads too.
inline constexpr uint32_t kReplayFormatVersion = 1;
// Past this size a file is refused before it is read (hours of play stay far below).
inline constexpr long kReplayFileLimit = 256L << 20;
// The longest saved state a replay keeps (the game reads 24 bytes of it).
inline constexpr size_t kReplaySavedStateLimit = 4096;

// How the saved state stood when the session started.
enum class ReplaySavedState : uint8_t {
    Missing = 0,    // no file: a fresh campaign
    Present = 1,    // the file, whole, in `savedState`
    Unreadable = 2, // something there that could not be read: the run played without saving
};

// What a session started from.
struct ReplayHeader {
    uint32_t formatVersion = kReplayFormatVersion;
    std::string gameVersion;             // runtime/Version.h of the build that recorded it
    uint32_t startTick = 0;              // the clock when the session started
    int32_t width = 240, height = 320;   // the game's size at the start
    std::string deviceName = "PocketPC"; // "PocketPC" or "Smartphone"
    bool mute = false;                   // the session played no sound
    uint32_t optionBits = 0;             // game options that change frames: the assists (Assists::bits)
    uint64_t dataFingerprint = 0;        // dataFolderFingerprint of the data folder
    ReplaySavedState savedKind = ReplaySavedState::Missing;
    std::vector<uint8_t> savedState; // the saved state's bytes when Present
};

// One thing the game thread took: a clock reading or sleep, or an input that
// took effect right after the clock event before it.
struct ReplayEvent {
    enum class Kind : uint8_t { Tick, Sleep, Press, Release, Keystroke, TapDown, TapUp, Stop, Resize };
    Kind kind = Kind::Tick;
    uint32_t count = 1; // Tick: this many readings in a row gave `a`
    int32_t a = 0;      // Tick: the reading; Sleep: the milliseconds; keys: the code; tap x; width
    int32_t b = 0;      // tap y; height
    bool isClock() const { return kind == Kind::Tick || kind == Kind::Sleep; }
    bool operator==(const ReplayEvent&) const = default;
};

// Writes a replay file as the session goes: the header at open, then each
// event as it happens (written out at every sleep, the end of a frame), and
// the end mark at finish. A write that fails is reported once, naming the file;
// the rest of the session is not written and failed() holds.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // Makes the file (a regular file or none yet, emptied) and writes the
    // header; false, with `why`, when it cannot.
    bool open(const std::string& path, const ReplayHeader& header, std::string& why);
    // A reading of the clock that gave `tick`.
    void tick(uint32_t tick);
    // A sleep of ms milliseconds.
    void sleep(uint32_t ms);
    // An input (not a clock event), taking effect after the last clock event.
    void input(const ReplayEvent& event);
    // Writes the end mark and closes the file; false when any write failed.
    bool finish();
    bool failed() const { return m_failed; }

    // The bytes of a whole file holding `header` and `events` (the tests'
    // fixtures; a Tick event's count is written out as that many readings).
    static std::vector<uint8_t> encode(const ReplayHeader& header, const std::vector<ReplayEvent>& events);

private:
    void flushZeros();
    void writeOut(bool all);

    std::string m_path;
    std::FILE* m_file = nullptr;
    std::vector<uint8_t> m_bytes; // encoded, not yet written
    uint32_t m_lastTick = 0;
    uint32_t m_zeros = 0; // readings of the last tick's value not yet encoded
    bool m_failed = false;
};

// Reads a whole replay from `bytes`. False when the file is damaged or of a
// newer format: `reason` then says what, and `offset` where (the byte at which
// the reading stopped). Every count is bounded by the bytes there are; the
// events are the file's, a run of equal readings as one Tick with its count.
// A file cut off before its end mark reads as far as it goes: true, with
// `reason` "no end mark" and `offset` its size (otherwise `reason` is empty).
bool readReplay(const uint8_t* bytes, size_t size, ReplayHeader& header, std::vector<ReplayEvent>& events,
                std::string& reason, size_t& offset);

// Reads the replay file at `path`. False after building `error`, the line's
// reason: "<reason> at offset N" for damage, or why the file cannot be read.
// A cut-off file is read, with one warning line naming it.
bool loadReplay(const std::string& path, ReplayHeader& header, std::vector<ReplayEvent>& events,
                std::string& error);
