/*
 * Turns a text script of timed key and tap input into a list of events sorted by time. load()
 * reads the file and hands its text to parse(), which goes line by line, resolves keys through
 * codeOf() and fills m_events. A load or parse that fails leaves that list empty, so half a script
 * is never played.
 */
#include "shell/headless/KeyScript.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "runtime/Files.h"
#include "scene/GameKeys.h"

namespace {
constexpr uint32_t kPressLength = 50;

// Takes the word only when strtoll consumes all of it, so "12ms" fails. An overflowing number
// comes back as the int64_t limit, which the callers' range checks reject.
bool number(const std::string& word, int64_t& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 10);
    return end && *end == 0;
}
} // namespace

int32_t KeyScript::codeOf(const std::string& name) {
    const int32_t named = gameKeyCode(name);
    if (named >= 0) return named;
    int64_t v = 0;
    // A lone digit counts only as a key name: "5" is left to gameKeyCode() and not read as the raw
    // code 5.
    if (name.size() > 1 && number(name, v) && v >= -128 && v <= 127) return static_cast<int32_t>(v);
    return -1;
}

bool KeyScript::parse(const std::string& text, std::string& error) {
    m_events.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string timeWord, verb;
        if (!(words >> timeWord) || timeWord[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            m_events.clear();
            return false;
        };
        int64_t time = 0;
        // The upper limit leaves room in a uint32_t for the kPressLength added below.
        if (!number(timeWord, time) || time < 0 || time > 0x7FFFFFFF)
            return fail("a time in milliseconds comes first");
        if (!(words >> verb)) return fail("an event must follow the time");
        KeyEvent e;
        e.time = static_cast<uint32_t>(time);
        if (verb == "stop") {
            e.kind = KeyEvent::Kind::Stop;
            m_events.push_back(e);
        } else if (verb == "tap") {
            std::string xs, ys;
            int64_t x = 0, y = 0;
            if (!(words >> xs >> ys) || !number(xs, x) || !number(ys, y) || x < 0 || y < 0 || x > 65535 ||
                y > 65535)
                return fail("tap needs two pixel coordinates");
            e.kind = KeyEvent::Kind::Tap;
            e.x = static_cast<int32_t>(x);
            e.y = static_cast<int32_t>(y);
            m_events.push_back(e);
            // The same object is pushed again, so the release carries the tap's x and y.
            e.kind = KeyEvent::Kind::Release;
            e.time += kPressLength;
            m_events.push_back(e);
        } else if (verb == "press" || verb == "down" || verb == "up") {
            std::string key;
            if (!(words >> key)) return fail(verb + " needs a key");
            e.code = codeOf(key);
            if (e.code < 0) return fail("unknown key '" + key + "'");
            e.kind = verb == "up" ? KeyEvent::Kind::Up : KeyEvent::Kind::Down;
            m_events.push_back(e);
            if (verb == "press") {
                e.kind = KeyEvent::Kind::Up;
                e.time += kPressLength;
                m_events.push_back(e);
            }
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        // Words left over are an error unless they start a comment: "100 stop #end" passes, "100
        // stop now" does not.
        if (words >> extra && extra[0] != '#') return fail("unexpected '" + extra + "'");
    }
    // Stable, so equal times keep script order: after "0 press left" and then "50 down left", the
    // key goes up at 50 before it goes down again.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
    return true;
}

bool KeyScript::load(const char* path, std::string& error) {
    m_events.clear();
    std::string text;
    const std::string tooLarge = "larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
    if (!readRegularFile(path, static_cast<long>(kMaxBytes), tooLarge.c_str(), text, error)) return false;
    return parse(text, error);
}
