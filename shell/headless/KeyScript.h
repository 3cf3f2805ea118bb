#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A plain-text script of timed input for headless runs. One event a line:
//
//   <ms> press <key>        key down, and up again 50 ms later
//   <ms> down <key>         key down (held until "up")
//   <ms> up <key>
//   <ms> tap <x> <y>        stylus down at (x, y) and up 50 ms later
//   <ms> stop               end the run
//
// <ms> is the time since the start of the run; <key> is a game key name, as the
// settings file names it too (left, right, up, down, fire or select, soft, back,
// space, hash, star, menu, view, aim, 0 .. 9), or a code from -128 to 127.
// Blank lines and lines starting with '#' are ignored.
struct KeyEvent {
    enum class Kind { Down, Up, Tap, Release, Stop };
    uint32_t time = 0;
    Kind kind = Kind::Down;
    int32_t code = 0;
    int32_t x = 0, y = 0;
};

class KeyScript {
public:
    // Parses `text`; false (and `error` = "line N: ...") at the first bad line.
    bool parse(const std::string& text, std::string& error);
    // Reads and parses the file at `path`: a regular file of at most kMaxBytes
    // (a FIFO or a folder is refused, never waited on). False, with `error`
    // saying why ("a folder, not a file", "line 3: ..."), when it cannot. A file
    // that cannot be opened for want of memory stops the program (fatalOutOfMemory).
    bool load(const char* path, std::string& error);
    static constexpr size_t kMaxBytes = size_t{16} << 20;

    // The events sorted by time (a press or tap expands into its down and up).
    const std::vector<KeyEvent>& events() const { return m_events; }
    // Time of the last event (0 for an empty script).
    uint32_t endTime() const { return m_events.empty() ? 0 : m_events.back().time; }

    // The game code of a key name (gameKeyCode) or number; -1 when it is neither.
    static int32_t codeOf(const std::string& name);

private:
    std::vector<KeyEvent> m_events;
};
