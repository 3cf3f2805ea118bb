#include "shell/sdl/DesktopConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/core/RenderThreads.h"

namespace {
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

bool parseBool(const std::string& v, bool& out) {
    std::string l = lower(v);
    if (l == "yes" || l == "true" || l == "on" || l == "1") return out = true, true;
    if (l == "no" || l == "false" || l == "off" || l == "0") return out = false, true;
    return false;
}
} // namespace

std::string DesktopConfig::defaultText() {
    return "# Korvane desktop settings. Lines are 'name = value'; '#' starts a comment.\n"
           "\n"
           "[window]\n"
           "# Window scale: 0 picks the largest whole scale that fits the screen.\n"
           "scale = 0\n"
           "fullscreen = no\n"
           "# The game's own resolution, WxH, or 'auto' to follow the window.\n"
           "size = 240x320\n"
           "\n"
           "[render]\n"
           "# Threads drawing the frame: auto (the cores available, at most 8) or a\n"
           "# whole number; 1 draws on one thread.\n"
           "threads = auto\n"
           "\n"
           "[keys]\n"
           "# Extra keys for a game key, comma separated, by SDL key name (Return, Escape,\n"
           "# Left, A, Keypad 5, Left Ctrl, ...). Game keys: left right up down fire soft\n"
           "# back space hash star menu view aim 0..9. A line replaces that game key's\n"
           "# default keys;\n"
           "# Return and Escape always stay select and back.\n"
           "# fire = Return, Left Ctrl\n"
           "\n"
           "[controller]\n"
           "# Controller buttons by SDL name: a b x y back guide start leftstick rightstick\n"
           "# leftshoulder rightshoulder dpup dpdown dpleft dpright.\n"
           "# fire = a, rightshoulder\n";
}

std::string DesktopConfig::defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/korvane/korvane.ini";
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
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                problem("a section name ends with ']'");
                continue;
            }
            section = lower(trim(line.substr(1, line.size() - 2)));
            if (section != "window" && section != "render" && section != "keys" && section != "controller")
                problem("unknown section");
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("expected 'name = value'");
            continue;
        }
        std::string name = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (section == "window") {
            if (name == "scale") {
                char* end = nullptr;
                long v = std::strtol(value.c_str(), &end, 10);
                if (!end || *end || v < 0 || v > 16)
                    problem("scale is a whole number from 0 to 16");
                else
                    scale = static_cast<int32_t>(v);
            } else if (name == "fullscreen") {
                if (!parseBool(value, fullscreen)) problem("fullscreen is yes or no");
            } else if (name == "size") {
                int w = 0, h = 0;
                char x = 0, extra = 0;
                if (lower(value) == "auto") {
                    autoSize = true;
                } else if (std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &extra) == 3 &&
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
        } else if (section == "render") {
            if (name == "threads") {
                const int32_t n = lower(value) == "auto" ? -1 : parseRenderThreads(value.c_str());
                if (n == 0)
                    problem("threads is auto or a whole number from 1");
                else
                    threads = n < 0 ? 0 : n;
            } else {
                problem("unknown setting '" + name + "'");
            }
        } else if (section == "keys" || section == "controller") {
            int32_t code = KeyMap::codeForName(name);
            if (code < 0) {
                problem("unknown game key '" + name + "'");
                continue;
            }
            std::vector<std::string> names;
            std::stringstream list(value);
            std::string item;
            bool ok = true;
            while (std::getline(list, item, ',')) {
                item = trim(item);
                if (item.empty()) continue;
                bool known = section == "keys" ? SDL_GetKeyFromName(item.c_str()) != SDLK_UNKNOWN
                                               : SDL_GameControllerGetButtonFromString(item.c_str()) !=
                                                     SDL_CONTROLLER_BUTTON_INVALID;
                if (!known) {
                    problem("unknown " + std::string(section == "keys" ? "key" : "button") + " '" + item +
                            "'");
                    ok = false;
                }
                names.push_back(item);
            }
            if (!ok || names.empty()) continue;
            keys.clearCode(code);
            for (const std::string& n : names) {
                if (section == "keys")
                    keys.bindKey(SDL_GetKeyFromName(n.c_str()), code);
                else
                    keys.bindButton(SDL_GameControllerGetButtonFromString(n.c_str()), code);
            }
        } else {
            problem("a setting outside a section");
        }
    }
}

bool DesktopConfig::load(const std::string& path, KeyMap& keys, std::vector<std::string>& problems) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        std::ofstream out(path);
        if (out) out << defaultText();
    }
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream all;
    all << in.rdbuf();
    parse(all.str(), path, keys, problems);
    return true;
}
