// korvane: the game's executable: the desktop window (SDL), or with --headless
// the same game on a virtual clock with scripted input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "shell/core/RenderThreads.h"
#include "shell/headless/HeadlessRun.h"
#include "shell/sdl/DesktopShell.h"

namespace {

const char kUsage[] =
    "usage: korvane [options]            play in a window\n"
    "       korvane --headless [options] play with no window and no sound device, on a virtual clock\n"
    "\n"
    "  --data DIR         the data folder (default: 'data' beside the executable)\n"
    "  --size WxH         the game's resolution (default 240x320); in a window also 'auto' (follow the "
    "window)\n"
    "  --scale N          window scale (default: the largest whole scale that fits the screen)\n"
    "  --fullscreen       start full screen (F11 or Alt+Enter toggles)\n"
    "  --config FILE      settings file (default $XDG_CONFIG_HOME/korvane/korvane.ini, written on first "
    "start)\n"
    "  --threads N        threads drawing the frame (default: the cores available, at most 8; 1: one)\n"
    "\n"
    "Headless only:\n"
    "  --seed N           start tick of the virtual clock: the same seed plays the same game (default 1)\n"
    "  --script FILE      timed key presses, releases and taps; the run ends with the script\n"
    "  --frames N         stop after N frames (default 600 without a script)\n"
    "  --dump DIR         write frames as PNG into DIR\n"
    "  --dump-every N     with --dump: every Nth frame only (default 1)\n"
    "  --audio-out FILE   write everything played to a WAV file (8000 Hz mono 16-bit)\n"
    "\n"
    "  --device KIND      pocketpc (tap layout, default), smartphone (keypad layout) or qwerty\n"
    "                     (keypad layout with letter keys for the digits)\n"
    "  --mute             no sound\n"
    "  --help             this text\n"
    "\n"
    "Key scripts have one event a line: '<ms> press|down|up <key>', '<ms> tap <x> <y>', '<ms> stop';\n"
    "keys are left right up down fire soft back space hash star 0..9.\n";

std::string executableFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path().string();
}

bool parseInt(const char* text, int64_t lo, int64_t hi, int64_t& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!end || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    options.dataFolder = executableFolder(argv[0]) + "/data";
    DesktopOptions desktop;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korvane: %s needs %s\n", arg.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        auto bad = [&](const char* v) {
            std::fprintf(stderr, "korvane: bad value for %s: %s\n", arg.c_str(), v);
            std::exit(2);
        };
        int64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--data") {
            options.dataFolder = value("a folder");
        } else if (arg == "--size" && i + 1 < argc && std::string(argv[i + 1]) == "auto") {
            ++i;
            desktop.autoSize = 1;
        } else if (arg == "--scale") {
            const char* v = value("a number");
            if (!parseInt(v, 1, 16, n)) bad(v);
            desktop.scale = static_cast<int32_t>(n);
        } else if (arg == "--fullscreen") {
            desktop.fullscreen = 1;
        } else if (arg == "--config") {
            desktop.configPath = value("a file");
        } else if (arg == "--size") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
                h < 64 || w > 4096 || h > 4096)
                bad(v);
            options.width = desktop.width = w;
            options.height = desktop.height = h;
            desktop.autoSize = 0;
        } else if (arg == "--threads") {
            const char* v = value("a number");
            const int32_t threads = parseRenderThreads(v);
            if (threads == 0) bad(v);
            options.threads = desktop.threads = threads;
        } else if (arg == "--seed") {
            const char* v = value("a number");
            if (!parseInt(v, 0, 0xFFFFFFFFLL, n)) bad(v);
            options.seed = static_cast<uint32_t>(n);
        } else if (arg == "--script") {
            options.scriptPath = value("a file");
        } else if (arg == "--frames") {
            const char* v = value("a number");
            if (!parseInt(v, 0, 0x7FFFFFFF, n)) bad(v);
            options.frames = static_cast<int32_t>(n);
        } else if (arg == "--dump") {
            options.dumpFolder = value("a folder");
        } else if (arg == "--dump-every") {
            const char* v = value("a number");
            if (!parseInt(v, 1, 0x7FFFFFFF, n)) bad(v);
            options.dumpEvery = static_cast<int32_t>(n);
        } else if (arg == "--audio-out") {
            options.audioOut = value("a file");
        } else if (arg == "--device") {
            std::string v = value("pocketpc or smartphone");
            if (v == "pocketpc")
                options.deviceName = "PocketPC";
            else if (v == "smartphone")
                options.deviceName = "Smartphone";
            else if (v == "qwerty") {
                options.deviceName = "Smartphone";
                desktop.qwerty = true;
            } else
                bad(v.c_str());
        } else if (arg == "--mute") {
            options.mute = true;
        } else {
            std::fprintf(stderr, "korvane: unknown option %s (try --help)\n", arg.c_str());
            return 2;
        }
    }
    if (!std::filesystem::exists(std::filesystem::path(options.dataFolder) / "app0.bin")) {
        std::fprintf(stderr, "korvane: no game data in %s (build it, or point --data at it)\n",
                     options.dataFolder.c_str());
        return 2;
    }
    if (!headless) {
        desktop.dataFolder = options.dataFolder;
        desktop.deviceName = options.deviceName;
        desktop.mute = options.mute;
        return DesktopShell(desktop).run();
    }
    if (options.scriptPath.empty() && options.frames < 0) options.frames = 600;
    HeadlessRun run(options);
    return run.run();
}
