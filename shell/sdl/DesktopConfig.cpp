/*
 * Reads the desktop settings, an INI-style text, into the fields of DesktopConfig and a KeyMap.
 * load() writes the default text when there is no file, then reads the file and passes it to
 * parse(), which strips comments, tracks the current section and hands each name and value to that
 * section's parser. The parsers report through a callback that adds the file name and line number,
 * and a setting they refuse keeps its earlier value. A bad line therefore doesn't stop the rest,
 * and of repeated settings the last valid one holds.
 */
#include "shell/sdl/DesktopConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/Files.h"
#include "scene/GameKeys.h"
#include "shell/core/RenderThreads.h"
#include "shell/core/XdgFolder.h"

namespace {
// Carriage return counts as white space here, so files with CRLF line ends parse the same as those
// with LF.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 text pass through unchanged.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Leaves `out` untouched when the word is not recognised, so a field passed in directly keeps its
// value.
bool parseBool(const std::string& v, bool& out) {
    std::string l = lower(v);
    if (l == "yes" || l == "true" || l == "on" || l == "1") return out = true, true;
    if (l == "no" || l == "false" || l == "off" || l == "0") return out = false, true;
    return false;
}
} // namespace

// The sample binding lines are themselves comments, so a freshly written file changes no keys or
// buttons.
std::string DesktopConfig::defaultText() {
    return "# Korvane's desktop settings. Each line is 'name = value', and a '#' at the start\n"
           "# of a line or after a space starts a comment.\n"
           "\n"
           "[window]\n"
           "# The window scale; 0 picks the largest whole scale that fits the screen.\n"
           "scale = 0\n"
           "fullscreen = no\n"
           "# The game's own resolution as WxH, or auto to follow the window.\n"
           "size = 240x320\n"
           "\n"
           "[render]\n"
           "# Threads drawing the frame: auto (the cores available, at most 8) or a\n"
           "# whole number; 1 draws on one thread.\n"
           "threads = auto\n"
           "\n"
           "[assists]\n"
           "# Help drawn over the game's own frame, each on or off: the outcome banner at\n"
           "# a mission's end, the gun sight in aim mode, the arrow toward the enemy's edge\n"
           "# when the field is empty, and the head-up panel kept in view while driving.\n"
           "# classic = on turns them all off and draws the original frames.\n"
           "banner = on\n"
           "sight = on\n"
           "advance = on\n"
           "panel = on\n"
           "classic = off\n"
           "\n"
           "[keys]\n"
           "# A line gives a game key its keyboard keys, comma separated, by their SDL names\n"
           "# (Return, Escape, Left, A, Keypad 5, Left Ctrl, ...), in place of its default\n"
           "# keys. The game keys are left, right, up, down, fire, soft, back, space, hash,\n"
           "# star, menu, view, aim and the digits 0 to 9. The key named # is written \"#\"\n"
           "# or hash. Return and Escape always stay select and back.\n"
           "# fire = Return, Left Ctrl\n"
           "\n"
           "[controller]\n"
           "# A line gives a game key its controller buttons, by their SDL names: a, b, x, y,\n"
           "# back, guide, start, leftstick, rightstick, leftshoulder, rightshoulder, dpup,\n"
           "# dpdown, dpleft and dpright.\n"
           "# fire = a, rightshoulder\n";
}

std::string DesktopConfig::defaultPath() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") + "/korvane.ini";
}

namespace {

// The line without its comment: '#' starts one at the start of the line or after
// white space, outside double quotes (so a key named "#" can be written).
std::string withoutComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        // "size = 240x320 # small" is cut at the '#', but "A#" stays whole because no white space
        // comes before it.
        if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// The comma-separated items of a value, trimmed and without their quotes; the
// word "hash" (any case) names the key '#', which is otherwise written "#".
std::vector<std::string> listItems(const std::string& value) {
    std::vector<std::string> items;
    std::string item;
    bool quoted = false;
    auto finish = [&] {
        // Quotes are still part of the item at this point, which is how a quoted word is told from
        // a bare one: hash becomes '#', while "hash" in quotes stays the word. Empty items are
        // dropped, so "A,,B" gives two.
        std::string t = trim(item);
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
            t = t.substr(1, t.size() - 2);
        else if (lower(t) == "hash")
            t = "#";
        if (!t.empty()) items.push_back(t);
        item.clear();
    };
    for (char c : value) {
        if (c == '"') quoted = !quoted;
        // A comma inside quotes belongs to the item, so the comma key can be bound as ",".
        if (c == ',' && !quoted)
            finish();
        else
            item += c;
    }
    // The last item has no comma after it to finish it.
    finish();
    return items;
}

// Keep this in step with the branches in parse(): a name added here without its own branch there
// would fall through to parseBinding() and be taken for keyboard keys.
bool knownSection(const std::string& section) {
    return section == "window" || section == "render" || section == "assists" || section == "keys" ||
           section == "controller";
}

} // namespace

void DesktopConfig::parseWindowSetting(const std::string& name, const std::string& value,
                                       const Problem& problem) {
    if (name == "scale") {
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        // strtol clamps a number too large for a long to the type's limit, so the range test
        // catches overflow as well.
        if (value.empty() || !end || *end || v < 0 || v > 16)
            problem("scale is a whole number from 0 to 16");
        else
            scale = static_cast<int32_t>(v);
    } else if (name == "fullscreen") {
        if (!parseBool(value, fullscreen)) problem("fullscreen is yes or no");
    } else if (name == "size") {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (lower(value) == "auto") {
            // Nine characters are enough for the largest size, 4096x4096, and keep the digits few
            // enough for an int, since sscanf has no defined result on overflow. The fourth
            // conversion only detects trailing text: 240x320 converts three items, 240x320p four,
            // and so fails.
            autoSize = true;
        } else if (value.size() <= 9 && std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &extra) == 3 &&
                   (x == 'x' || x == 'X') && w >= 64 && h >= 64 && w <= 4096 && h <= 4096) {
            autoSize = false;
            width = w;
            height = h;
        } else {
            problem("size is WxH (64 to 4096) or auto");
        }
    } else {
        problem("unknown setting '" + name + "'");
    }
}

void DesktopConfig::parseAssistSetting(const std::string& name, const std::string& value,
                                       const Problem& problem) {
    bool on = false;
    const uint32_t bit = Assists::bitNamed(name.c_str());
    // "classic" has no bit of its own, so a zero bit means either that name or an unknown one;
    // past this test it can only be classic.
    if (bit == 0 && name != "classic") {
        problem("unknown assist '" + name + "' (banner, sight, advance, panel or classic)");
    } else if (!parseBool(value, on)) {
        problem(name + " is on or off");
    } else if (bit == 0) {
        classic = on;
    } else {
        // Changes one assist and keeps the others. classic is stored apart from these bits, so the
        // single choices survive whatever it is set to, and the order of the lines doesn't matter.
        const uint32_t bits = on ? assists.bits() | bit : assists.bits() & ~bit;
        assists = Assists::fromBits(bits);
    }
}

void DesktopConfig::parseRenderSetting(const std::string& name, const std::string& value,
                                       const Problem& problem) {
    if (name != "threads") {
        problem("unknown setting '" + name + "'");
        return;
    }
    // Three outcomes share one number: -1 for auto, 0 for a value parseRenderThreads() refuses,
    // and otherwise the count. The field itself stores auto as 0, hence the conversion below.
    const int32_t n = lower(value) == "auto" ? -1 : parseRenderThreads(value.c_str());
    if (n == 0)
        problem("threads is auto or a whole number from 1");
    else
        threads = n < 0 ? 0 : n;
}

// Serves both [keys] and [controller]. The whole list is checked into local vectors first, and the
// key map is touched only after that, so a line with an unknown name leaves the present binding as
// it was.
void DesktopConfig::parseBinding(bool controller, const std::string& name, const std::string& value,
                                 KeyMap& keys, const Problem& problem) {
    int32_t code = gameKeyCode(name);
    if (code < 0) {
        problem("unknown game key '" + name + "'");
        return;
    }
    std::vector<std::string> names = listItems(value);
    if (names.empty()) {
        problem("no " + std::string(controller ? "button" : "key") + " given for " + name +
                " (a key named # is written \"#\" or hash)");
        return;
    }
    std::vector<SDL_Keycode> keyCodes;
    std::vector<SDL_GameControllerButton> buttons;
    bool ok = true;
    for (const std::string& item : names) {
        SDL_Keycode key = controller ? SDLK_UNKNOWN : SDL_GetKeyFromName(item.c_str());
        SDL_GameControllerButton button =
            controller ? SDL_GameControllerGetButtonFromString(item.c_str()) : SDL_CONTROLLER_BUTTON_INVALID;
        // Only the lookup for the current kind of line was made; the other variable holds its
        // "none" value and must not be tested.
        if (controller ? button == SDL_CONTROLLER_BUTTON_INVALID : key == SDLK_UNKNOWN) {
            problem("unknown " + std::string(controller ? "button" : "key") + " '" + item + "'");
            ok = false;
        } else if (!controller && !KeyMap::mayBind(key, code)) {
            // Unlike an unknown name this leaves `ok` set: the refused key is skipped and the
            // line's other keys are still bound.
            problem("Return and Escape stay select and back"); // the rest of the line holds
        } else if (controller) {
            buttons.push_back(button);
        } else {
            keyCodes.push_back(key);
        }
    }
    // The loop runs to its end before this, so every unknown name on the line is reported, not
    // just the first.
    if (!ok) return;
    // A [keys] line replaces the game key's keys, a [controller] line its buttons.
    if (controller) {
        // Clearing has to come before binding, or it would remove the buttons just added.
        keys.clearButtons(code);
        for (SDL_GameControllerButton button : buttons) keys.bindButton(button, code);
    } else {
        keys.clearKeys(code);
        for (SDL_Keycode key : keyCodes) keys.bindKey(key, code);
    }
}

void DesktopConfig::parse(const std::string& text, const std::string& fileName, KeyMap& keys,
                          std::vector<std::string>& problems) {
    std::istringstream in(text);
    std::string line, section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto problem = [&](const std::string& what) {
            problems.push_back(fileName + ":" + std::to_string(number) + ": " + what);
        };
        line = trim(withoutComment(line));
        if (line.empty()) continue;
        if (line.front() == '[') {
            // An unclosed header sets a name that knownSection() refuses. The settings below it
            // are then skipped silently until the next header, instead of landing in the section
            // before.
            section = line.back() == ']' ? lower(trim(line.substr(1, line.size() - 2))) : std::string("?");
            if (line.back() != ']')
                problem("a section name ends with ']'");
            else if (!knownSection(section))
                problem("unknown section [" + section + "]; its settings are ignored");
            continue;
        }
        // Splits at the first '=', so the value may hold more of them: "fire = =" gives the value
        // "=".
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("expected 'name = value'");
            continue;
        }
        std::string name = lower(trim(line.substr(0, eq)));
        // The value keeps its case, unlike the name; parsers that ignore case lower it themselves.
        std::string value = trim(line.substr(eq + 1));
        if (section.empty())
            problem("a setting outside a section");
        else if (!knownSection(section))
            continue; // said once, at the section's name
        else if (section == "window")
            parseWindowSetting(name, value, problem);
        else if (section == "render")
            parseRenderSetting(name, value, problem);
        else if (section == "assists")
            parseAssistSetting(name, value, problem);
        else
            parseBinding(section == "controller", name, value, keys, problem);
    }
}

// Returns false only when the file can't be read, with the reason in `whyNot`. Bad lines still
// give true and are added to `problems`, which is not cleared first.
bool DesktopConfig::load(const std::string& path, KeyMap& keys, std::vector<std::string>& problems,
                         std::string& whyNot, bool makeFolders) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (makeFolders)
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        // A failed write is not reported here: the read below then fails and supplies the reason.
        // The stream closes at the end of this block, so the default text is flushed before it is
        // read back.
        std::ofstream out(path);
        if (out) out << defaultText();
    }
    std::string text;
    if (!readRegularFile(path.c_str(), kMaxBytes, "larger than 1 MiB", text, whyNot)) return false;
    parse(text, path, keys, problems);
    return true;
}
