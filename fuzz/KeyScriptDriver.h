#pragma once
// The key script reader on some text, for the fuzz target (a header, so that a test
// can replay what it finds): a script that parses must give events the headless run
// can deliver (in time order, known kinds, key codes and tap positions in range,
// every tap followed by its release), and one that does not must name its line and
// leave no events behind.
#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/headless/KeyScript.h"

namespace keyscriptdriver {

// True when the parse keeps the promises above.
inline bool parsesSoundly(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyScript script;
    std::string error;
    if (!script.parse(text, error)) {
        if (error.rfind("line ", 0) != 0 || !script.events().empty()) {
            std::fprintf(stderr, "a refused script gave '%s' and %zu events\n", error.c_str(),
                         script.events().size());
            return false;
        }
        return true;
    }
    uint32_t last = 0;
    int64_t tapsHeld = 0;
    for (const KeyEvent& e : script.events()) {
        bool ok = e.time >= last && e.time <= 0x7FFFFFFFu + 50;
        switch (e.kind) {
        case KeyEvent::Kind::Down:
        case KeyEvent::Kind::Up:
            ok = ok && e.code >= 0 && e.code <= 127;
            break;
        case KeyEvent::Kind::Tap:
        case KeyEvent::Kind::Release:
            tapsHeld += e.kind == KeyEvent::Kind::Tap ? 1 : -1;
            ok = ok && tapsHeld >= 0 && e.x >= 0 && e.y >= 0 && e.x <= 65535 && e.y <= 65535;
            break;
        case KeyEvent::Kind::Stop:
            break;
        default:
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "event at %u: kind %d code %d at %d,%d\n", e.time, static_cast<int>(e.kind),
                         e.code, e.x, e.y);
            return false;
        }
        last = e.time;
    }
    return tapsHeld == 0 && script.endTime() == last;
}

} // namespace keyscriptdriver
