/*
 * Turns a recorded session into a compact byte stream and back. ReplayWriter collects bytes in
 * m_bytes: the header, then events as a tag byte with variable-length numbers where needed. Clock
 * readings are stored as differences from the one before, and unchanged readings are only counted
 * in m_zeros until another event or finish writes them out. Reading walks a Cursor, which keeps
 * the first failure and its offset, through readHeader and then readEvents. Both directions start
 * from the header's startTick and must agree on the order of fields and on the tags, so a change
 * to one side needs the same change in the other.
 */
#include "shell/core/ReplayFile.h"

#include <cerrno>
#include <cstring>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "runtime/Fnv.h"

namespace {

const char kMagic[8] = {'K', 'O', 'R', 'V', 'R', 'P', 'L', 'Y'};

// Event tags (docs/replay-format.md).
constexpr uint8_t kTickInline = 0x00;  // .. 0x3E: a reading, delta = tag
constexpr uint8_t kTickLong = 0x3F;    // a reading, delta a signed number
constexpr uint8_t kSleepInline = 0x40; // .. 0x7E: a sleep, ms = tag - 0x40
constexpr uint8_t kSleepLong = 0x7F;   // a sleep, ms a number
// Value 0x3F itself takes the long form, because its inline tag would be kTickLong or kSleepLong.
constexpr uint8_t kInlineLimit = 0x3F; // inline values are below this
constexpr uint8_t kPress = 0x80;       // then Release, Keystroke, TapDown, TapUp, Stop, Resize
constexpr uint8_t kEnd = 0x87;
// Chosen so that tag minus base is the count: 0xC0 - 0xBE = 2 and 0xFF - 0xBE = 65.
constexpr uint8_t kRepeatBase = 0xBE; // 0xC0 .. 0xFF: 2 .. 65 readings of delta 0
constexpr uint32_t kLongestRepeat = 65;

// Bounds of what a replay may carry: the game's 8-bit key codes (typed
// characters above 127 are negative), tap places and window sizes well beyond
// any screen, and at the start the sizes the command line takes.
constexpr int32_t kLowestCode = -128, kHighestCode = 255;
constexpr int32_t kTapLimit = 1 << 24;
constexpr int32_t kLargestResize = 32767;
constexpr int32_t kSmallestSize = 64, kLargestSize = 4096;

// Folds the sign into the lowest bit, so small values of either sign stay short in putNumber: 0,
// -1, 1, -2 become 0, 1, 2, 3.
uint32_t zigzag(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

// Undoes zigzag: 3 has its low bit set, so 1 is inverted to -2.
int32_t unzigzag(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1)));
}

// Writes seven bits a byte, lowest first, with the top bit set on every byte but the last: 300
// becomes AC 02. A 32-bit value takes at most five bytes.
void putNumber(std::vector<uint8_t>& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

void putLittle(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putHeader(std::vector<uint8_t>& out, const ReplayHeader& h) {
    out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
    putLittle(out, h.formatVersion, 2);
    // The length has a single byte, so a longer version text is cut to 255 bytes.
    const size_t versionLength = h.gameVersion.size() < 255 ? h.gameVersion.size() : 255;
    out.push_back(static_cast<uint8_t>(versionLength));
    out.insert(out.end(), h.gameVersion.begin(), h.gameVersion.begin() + static_cast<long>(versionLength));
    putLittle(out, h.startTick, 4);
    putLittle(out, static_cast<uint32_t>(h.width), 2);
    putLittle(out, static_cast<uint32_t>(h.height), 2);
    // Any name but "Smartphone" is stored as 0 and comes back as "PocketPC".
    out.push_back(h.deviceName == "Smartphone" ? 1 : 0);
    out.push_back(h.mute ? 1 : 0);
    putLittle(out, h.optionBits, 4);
    putLittle(out, h.dataFingerprint, 8);
    out.push_back(static_cast<uint8_t>(h.savedKind));
    const bool present = h.savedKind == ReplaySavedState::Present;
    // Saved bytes held with another kind are left out, as readHeader refuses a length above 0
    // unless the kind is Present.
    const size_t savedLength = present ? h.savedState.size() : 0;
    putLittle(out, savedLength, 2);
    if (present)
        out.insert(out.end(), h.savedState.begin(), h.savedState.begin() + static_cast<long>(savedLength));
    // Written even for an empty state, since readHeader checks it for every kind.
    putLittle(out, fnvBytes(kFnvStart, h.savedState.data(), savedLength), 8);
}

// Reads the file's bytes in order; the first failure is kept with its offset.
class Cursor {
public:
    // Keeps only the pointer, so the bytes must outlive the Cursor.
    Cursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    size_t left() const { return m_size - m_at; }
    size_t at() const { return m_at; }
    bool failed() const { return !m_reason.empty(); }
    const std::string& reason() const { return m_reason; }
    size_t failedAt() const { return m_failedAt; }

    // Fails at `offset` (the byte where the damage starts) unless failed already.
    bool fail(const std::string& reason, size_t offset) {
        // Keeping the first reason lets a caller fail again with a more general one without hiding
        // where the damage began. The result is false so that callers can return the call itself.
        if (m_reason.empty()) {
            m_reason = reason;
            m_failedAt = offset;
        }
        return false;
    }

    bool byte(uint8_t& out, const char* what) {
        if (m_at >= m_size) return fail(std::string("cut short in ") + what, m_at);
        out = m_bytes[m_at++];
        return true;
    }

    bool little(uint64_t& out, int bytes, const char* what) {
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b = 0;
            if (!byte(b, what)) return false;
            out |= static_cast<uint64_t>(b) << (8 * i);
        }
        return true;
    }

    bool bytes(size_t n, const uint8_t*& out, const char* what) {
        // Compares with what is left instead of adding n to m_at, a sum that could wrap. On
        // success `out` points into the input; nothing is copied.
        if (n > m_size - m_at) return fail(std::string("cut short in ") + what, m_at);
        out = m_bytes + m_at;
        m_at += n;
        return true;
    }

    // A number of at most 32 bits, seven bits a byte, lowest first.
    bool number(uint32_t& out, const char* what) {
        const size_t start = m_at;
        out = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = 0;
            if (!byte(b, what)) return false;
            // The fifth byte supplies bits 28 to 31, so it may hold four bits and no continuation
            // mark. FF FF FF FF 0F is the largest number, 0xFFFFFFFF.
            if (shift == 28 && b > 0x0F) return fail(std::string("number too large in ") + what, start);
            out |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail(std::string("number too large in ") + what, start);
    }

    bool signedNumber(int32_t& out, const char* what) {
        uint32_t v = 0;
        if (!number(v, what)) return false;
        out = unzigzag(v);
        return true;
    }

    // A signed number in [lo, hi].
    bool bounded(int32_t& out, int32_t lo, int32_t hi, const char* what) {
        // Remembered so that a range failure points at the number's first byte, not past its end.
        const size_t start = m_at;
        if (!signedNumber(out, what)) return false;
        if (out < lo || out > hi) return fail(std::string(what) + " out of range", start);
        return true;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    std::string m_reason;
    size_t m_failedAt = 0;
};

bool readHeader(Cursor& in, ReplayHeader& h) {
    const uint8_t* magic = nullptr;
    // The length is tested before bytes is called: otherwise a very short file would fail as "cut
    // short", and that first reason would stay.
    if (in.left() < sizeof kMagic || !in.bytes(sizeof kMagic, magic, "the header") ||
        std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return in.fail("not a replay file", 0);
    uint64_t v = 0;
    // Offsets are noted before a field is read, because a failure is reported at the field's first
    // byte and the cursor has moved on by then.
    const size_t versionAt = in.at();
    if (!in.little(v, 2, "the header")) return false;
    h.formatVersion = static_cast<uint32_t>(v);
    if (h.formatVersion == 0 || h.formatVersion > kReplayFormatVersion)
        return in.fail("format version " + std::to_string(h.formatVersion) +
                           ", newer than this build reads (" + std::to_string(kReplayFormatVersion) + ")",
                       versionAt);
    uint8_t length = 0;
    const uint8_t* text = nullptr;
    if (!in.byte(length, "the header") || !in.bytes(length, text, "the header")) return false;
    h.gameVersion.assign(reinterpret_cast<const char*>(text), length);
    if (!in.little(v, 4, "the header")) return false;
    h.startTick = static_cast<uint32_t>(v);
    const size_t sizeAt = in.at();
    uint64_t w = 0, hh = 0;
    if (!in.little(w, 2, "the header") || !in.little(hh, 2, "the header")) return false;
    if (w < kSmallestSize || w > kLargestSize || hh < kSmallestSize || hh > kLargestSize)
        return in.fail("game size " + std::to_string(w) + "x" + std::to_string(hh) + " out of range", sizeAt);
    h.width = static_cast<int32_t>(w);
    h.height = static_cast<int32_t>(hh);
    uint8_t device = 0, flags = 0;
    const size_t deviceAt = in.at();
    if (!in.byte(device, "the header")) return false;
    if (device > 1) return in.fail("unknown device kind " + std::to_string(device), deviceAt);
    h.deviceName = device == 1 ? "Smartphone" : "PocketPC";
    const size_t flagsAt = in.at();
    if (!in.byte(flags, "the header")) return false;
    if (flags > 1) return in.fail("unknown flags", flagsAt);
    h.mute = flags == 1;
    if (!in.little(v, 4, "the header")) return false;
    h.optionBits = static_cast<uint32_t>(v);
    if (!in.little(h.dataFingerprint, 8, "the header")) return false;
    uint8_t kind = 0;
    const size_t kindAt = in.at();
    if (!in.byte(kind, "the header")) return false;
    if (kind > 2) return in.fail("unknown saved state kind " + std::to_string(kind), kindAt);
    h.savedKind = static_cast<ReplaySavedState>(kind);
    const size_t lengthAt = in.at();
    if (!in.little(v, 2, "the header")) return false;
    // Present with length 0 is accepted; any other kind must have length 0, as putHeader writes
    // it.
    if (v > kReplaySavedStateLimit || (v > 0 && h.savedKind != ReplaySavedState::Present))
        return in.fail("saved state length " + std::to_string(v) + " out of range", lengthAt);
    const uint8_t* saved = nullptr;
    if (!in.bytes(static_cast<size_t>(v), saved, "the saved state")) return false;
    h.savedState.assign(saved, saved + v);
    const size_t hashAt = in.at();
    uint64_t hash = 0;
    if (!in.little(hash, 8, "the header")) return false;
    if (hash != fnvBytes(kFnvStart, h.savedState.data(), h.savedState.size()))
        return in.fail("the saved state does not match its fingerprint", hashAt);
    return true;
}

// Adds `n` more readings of `tick` to the events, joined to the last when it is one of them.
void addReadings(std::vector<ReplayEvent>& events, uint32_t tick, uint32_t n) {
    ReplayEvent* last = events.empty() ? nullptr : &events.back();
    // Ticks are compared as unsigned values though `a` is signed. A count that would pass
    // UINT32_MAX starts a new event instead of wrapping.
    if (last && last->kind == ReplayEvent::Kind::Tick && static_cast<uint32_t>(last->a) == tick &&
        last->count <= UINT32_MAX - n) {
        last->count += n;
        return;
    }
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Tick;
    e.a = static_cast<int32_t>(tick);
    e.count = n;
    events.push_back(e);
}

// Rebuilds absolute readings by adding each difference to `tick`, which starts as the header's
// startTick. Input that ends between two events succeeds with cutOff set; input that ends inside
// an event fails.
bool readEvents(Cursor& in, uint32_t tick, std::vector<ReplayEvent>& events, bool& cutOff) {
    while (!in.atEnd()) {
        const size_t at = in.at();
        uint8_t tag = 0;
        // Cannot fail, since the loop has just checked that a byte is left.
        in.byte(tag, "an event");
        if (tag < kTickLong) {
            tick += tag;
            addReadings(events, tick, 1);
            continue;
        }
        if (tag == kTickLong) {
            int32_t delta = 0;
            if (!in.signedNumber(delta, "a clock reading")) return false;
            // Unsigned addition wraps, so a negative difference moves the clock back: adding
            // 0xFFFFFFFF takes away 1.
            tick += static_cast<uint32_t>(delta);
            addReadings(events, tick, 1);
            continue;
        }
        // Tag 0xC3 adds 0xC3 - 0xBE = 5 readings of the current tick. 0xBE and 0xBF do not get in
        // here and end as unknown events.
        if (tag >= kRepeatBase + 2) {
            addReadings(events, tick, tag - kRepeatBase);
            continue;
        }
        ReplayEvent e;
        using Kind = ReplayEvent::Kind;
        if (tag >= kSleepInline && tag <= kSleepLong) {
            e.kind = Kind::Sleep;
            // Tag 0x45 is a sleep of 5 ms. For kSleepLong this first value is replaced by the
            // number that follows.
            uint32_t ms = tag - kSleepInline;
            if (tag == kSleepLong && !in.number(ms, "a sleep")) return false;
            // The cast keeps all 32 bits; encode casts back, so long sleeps survive the round
            // trip.
            e.a = static_cast<int32_t>(ms);
            events.push_back(e);
            continue;
        }
        switch (tag) {
        case kPress:
        case kPress + 1:
        case kPress + 2:
            e.kind = tag == kPress ? Kind::Press : tag == kPress + 1 ? Kind::Release : Kind::Keystroke;
            if (!in.bounded(e.a, kLowestCode, kHighestCode, "a key code")) return false;
            break;
        case kPress + 3:
        case kPress + 4:
            e.kind = tag == kPress + 3 ? Kind::TapDown : Kind::TapUp;
            if (!in.bounded(e.a, -kTapLimit, kTapLimit, "a tap") ||
                !in.bounded(e.b, -kTapLimit, kTapLimit, "a tap"))
                return false;
            break;
        case kPress + 5:
            e.kind = Kind::Stop;
            break;
        case kPress + 6:
            e.kind = Kind::Resize;
            if (!in.bounded(e.a, 1, kLargestResize, "a size") ||
                !in.bounded(e.b, 1, kLargestResize, "a size"))
                return false;
            break;
        case kEnd:
            // The end mark must be the last byte; the failure points at the first byte after it.
            if (!in.atEnd()) return in.fail("bytes after the end mark", in.at());
            cutOff = false;
            return true;
        default: {
            char reason[40];
            std::snprintf(reason, sizeof reason, "unknown event 0x%02x", tag);
            return in.fail(reason, at);
        }
        }
        events.push_back(e);
    }
    cutOff = true; // no end mark: the recording was cut off, and plays as far as it goes
    return true;
}

} // namespace

// Closing without finish writes no end mark and drops what is still in m_bytes, so the recording
// reads as cut off.
ReplayWriter::~ReplayWriter() {
    if (m_file) std::fclose(m_file);
}

bool ReplayWriter::open(const std::string& path, const ReplayHeader& header, std::string& why) {
    m_path = path;
    const char* reason = nullptr;
    m_file = createRegularFile(path.c_str(), &reason);
    if (!m_file) {
        why = reason ? reason : "cannot be made";
        m_failed = true;
        return false;
    }
    putHeader(m_bytes, header);
    // The first reading is stored as its difference from the header's tick, the value readEvents
    // also starts from.
    m_lastTick = header.startTick;
    errno = 0;
    // Written here and not through writeOut, because a failure at this stage goes back to the
    // caller in `why` instead of being reported.
    if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file) != m_bytes.size()) {
        why = errno ? systemReason(errno) : "write failed";
        m_failed = true;
        return false;
    }
    m_bytes.clear();
    return true;
}

// Must run before the bytes of any other event, or the held readings would land after it. 67
// readings become FF C0 (65 + 2), and 66 become FF 00, as a single one has no repeat tag.
void ReplayWriter::flushZeros() {
    while (m_zeros > 0) {
        if (m_zeros == 1) {
            m_bytes.push_back(kTickInline);
            m_zeros = 0;
            break;
        }
        const uint32_t n = m_zeros < kLongestRepeat ? m_zeros : kLongestRepeat;
        m_bytes.push_back(static_cast<uint8_t>(kRepeatBase + n));
        m_zeros -= n;
    }
}

void ReplayWriter::tick(uint32_t tick) {
    // Unsigned subtraction carries over a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 0x20,
    // which still fits inline.
    const uint32_t delta = tick - m_lastTick;
    m_lastTick = tick;
    if (delta == 0) {
        ++m_zeros;
        return;
    }
    flushZeros();
    if (delta < kInlineLimit) {
        m_bytes.push_back(static_cast<uint8_t>(kTickInline + delta));
    } else {
        m_bytes.push_back(kTickLong);
        // A clock that steps back by 1 gives the difference 0xFFFFFFFF, which is -1 when signed
        // and is written as 3F 01.
        putNumber(m_bytes, zigzag(static_cast<int32_t>(delta)));
    }
    writeOut(false);
}

void ReplayWriter::sleep(uint32_t ms) {
    flushZeros();
    // 16 ms is the single byte 0x50; 100 ms is 7F 64.
    if (ms < kInlineLimit) {
        m_bytes.push_back(static_cast<uint8_t>(kSleepInline + ms));
    } else {
        m_bytes.push_back(kSleepLong);
        putNumber(m_bytes, ms);
    }
    // Every frame ends in a sleep: what was played so far reaches the file even
    // when the game is ended by force.
    writeOut(true);
}

void ReplayWriter::input(const ReplayEvent& e) {
    using Kind = ReplayEvent::Kind;
    flushZeros();
    switch (e.kind) {
    case Kind::Tick:
    case Kind::Sleep:
        return; // clock events have their own calls
    case Kind::Press:
    case Kind::Release:
    case Kind::Keystroke:
        // The offsets 0 to 6 added to kPress here and below must match the cases in readEvents.
        m_bytes.push_back(static_cast<uint8_t>(kPress + (e.kind == Kind::Press     ? 0
                                                         : e.kind == Kind::Release ? 1
                                                                                   : 2)));
        // Values are not checked here; callers must keep key codes within -128 to 255, because
        // readEvents refuses others. Taps and sizes have bounds there too.
        putNumber(m_bytes, zigzag(e.a));
        break;
    case Kind::TapDown:
    case Kind::TapUp:
        m_bytes.push_back(static_cast<uint8_t>(kPress + (e.kind == Kind::TapDown ? 3 : 4)));
        putNumber(m_bytes, zigzag(e.a));
        putNumber(m_bytes, zigzag(e.b));
        break;
    case Kind::Stop:
        m_bytes.push_back(kPress + 5);
        break;
    case Kind::Resize:
        m_bytes.push_back(kPress + 6);
        putNumber(m_bytes, zigzag(e.a));
        putNumber(m_bytes, zigzag(e.b));
        break;
    }
    writeOut(false);
}

void ReplayWriter::writeOut(bool all) {
    // With no file and no failure the bytes stay in m_bytes, which is how encode gets its result.
    // After a failure they are dropped, so a long game does not pile them up.
    if (!m_file || m_failed) {
        if (m_failed) m_bytes.clear();
        return;
    }
    // Small events wait until 4096 bytes have gathered, unless the caller asks for everything.
    if (!all && m_bytes.size() < 4096) return;
    errno = 0;
    if ((!m_bytes.empty() && std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file) != m_bytes.size()) ||
        (all && std::fflush(m_file) != 0)) {
        reportProblem("replay", m_path.c_str(), errno ? systemReason(errno) : "write failed");
        m_failed = true;
    }
    m_bytes.clear();
}

bool ReplayWriter::finish() {
    flushZeros();
    // Added before the test for a file, so that encode's result ends with the mark as well.
    m_bytes.push_back(kEnd);
    if (!m_file) return !m_failed;
    writeOut(true);
    std::FILE* file = m_file;
    // Cleared so that the destructor does not close the file a second time.
    m_file = nullptr;
    errno = 0;
    if ((std::fflush(file) != 0 || std::ferror(file)) && !m_failed) {
        reportProblem("replay", m_path.c_str(), errno ? systemReason(errno) : "write failed");
        m_failed = true;
    }
    // fclose is the left operand, so the file is closed even after an earlier failure; m_failed
    // only holds back a second report.
    if (std::fclose(file) != 0 && !m_failed) {
        reportProblem("replay", m_path.c_str(), systemReason(errno));
        m_failed = true;
    }
    return !m_failed;
}

std::vector<uint8_t> ReplayWriter::encode(const ReplayHeader& header,
                                          const std::vector<ReplayEvent>& events) {
    // This writer never opens a file, so its bytes gather in memory.
    ReplayWriter w;
    putHeader(w.m_bytes, header);
    w.m_lastTick = header.startTick;
    for (const ReplayEvent& e : events) {
        // Each counted reading goes through tick, which joins the repeats again: a count of 3, 5
        // ms after the last reading, gives 05 C0. A count of 0 writes nothing.
        if (e.kind == ReplayEvent::Kind::Tick)
            for (uint32_t i = 0; i < e.count; ++i) w.tick(static_cast<uint32_t>(e.a));
        else if (e.kind == ReplayEvent::Kind::Sleep)
            w.sleep(static_cast<uint32_t>(e.a));
        else
            w.input(e);
    }
    w.finish();
    // A member is not moved out on return by itself; without std::move the whole buffer would be
    // copied.
    return std::move(w.m_bytes);
}

bool readReplay(const uint8_t* bytes, size_t size, ReplayHeader& header, std::vector<ReplayEvent>& events,
                std::string& reason, size_t& offset) {
    Cursor in(bytes, size);
    // A failed read leaves the events decoded before the damage here, and perhaps a partly filled
    // header, so callers must go by the result.
    events.clear();
    bool cutOff = false;
    if (readHeader(in, header) && readEvents(in, header.startTick, events, cutOff)) {
        // Success with a reason that is not empty means a cut-off recording; loadReplay relies on
        // this to tell the two apart.
        reason = cutOff ? "no end mark" : "";
        offset = cutOff ? size : 0;
        return true;
    }
    reason = in.reason();
    offset = in.failedAt();
    return false;
}

bool loadReplay(const std::string& path, ReplayHeader& header, std::vector<ReplayEvent>& events,
                std::string& error) {
    std::string bytes;
    if (!readRegularFile(path.c_str(), kReplayFileLimit, "larger than a replay can be (256 MB)", bytes,
                         error))
        return false;
    std::string reason;
    size_t offset = 0;
    if (readReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header, events, reason,
                   offset)) {
        // A cut-off recording (a game ended by force) still plays, but says so.
        if (!reason.empty())
            reportProblem(
                "replay", path.c_str(),
                (reason + " at offset " + std::to_string(offset) + ": played as far as it goes").c_str());
        return true;
    }
    // Here the offset is where the damage starts, as the Cursor kept it, and the caller gets the
    // text instead of a report.
    error = reason + " at offset " + std::to_string(offset);
    return false;
}
