// korvane: the game's executable: the desktop window (SDL), or with --headless
// the same game on a virtual clock with scripted input.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/DataFolderCheck.h"
#include "runtime/Diagnostics.h"
#include "runtime/Version.h"
#include "shell/core/DataFolderSearch.h"
#include "shell/core/RenderThreads.h"
#include "shell/headless/HeadlessRun.h"
#include "shell/sdl/DesktopShell.h"
#include "shell/sdl/FatalDialog.h"

namespace {

const char kUsage[] =
    "usage: korvane [options]            play in a window\n"
    "       korvane --headless [options] play with no window and no sound device, on a virtual clock\n"
    "\n"
    "  --data DIR         the data folder (default: the first of the folders below that holds the\n"
    "                     game's data)\n"
    "  --size WxH         the game's resolution (default 240x320)\n"
    "  --device KIND      pocketpc (tap layout, default), smartphone (keypad layout) or qwerty\n"
    "                     (keypad layout with letter keys for the digits)\n"
    "  --mute             no sound\n"
    "  --threads N        threads drawing the frame (default: the cores available, at most 8; 1: one);\n"
    "                     the frames are the same with any number\n"
    "  --help             this text\n"
    "  --version          the game's version\n"
    "\n"
    "Window only:\n"
    "  --size auto        the game's resolution follows the window\n"
    "  --scale N          window scale (default: the largest whole scale that fits the screen)\n"
    "  --fullscreen       start full screen (F11 or Alt+Enter toggles)\n"
    "  --config FILE      settings file (default $XDG_CONFIG_HOME/korvane/korvane.ini, written on first "
    "start)\n"
    "\n"
    "Headless only:\n"
    "  --headless         play with no window and no sound device, on a virtual clock\n"
    "  --seed N           start tick of the virtual clock: the same seed plays the same game (default 1)\n"
    "  --script FILE      timed key presses, releases and taps; the run ends with the script\n"
    "  --frames N         stop after N frames (default 600 without a script, or with one without events)\n"
    "  --dump DIR         write frames as PNG into DIR (made when missing)\n"
    "  --dump-every N     with --dump: every Nth frame only (default 1)\n"
    "  --audio-out FILE   write the sound of the whole run, silences included, to a WAV file\n"
    "                     (8000 Hz mono 16-bit); not with --mute\n"
    "\n"
    "Key scripts have one event a line: '<ms> press|down|up <key>', '<ms> tap <x> <y>', '<ms> stop';\n"
    "keys are left right up down fire soft back space hash star 0..9.\n";

// The usage text, then where this executable looks for its data.
void printUsage(const std::vector<std::string>& dataFolders) {
    std::fputs(kUsage, stdout);
    std::fputs("\nWithout --data the game looks for its data in:\n", stdout);
    for (const std::string& folder : dataFolders) std::printf("  %s\n", folder.c_str());
}

// "A", "A or B", "A, B or C".
std::string listOfFolders(const std::vector<std::string>& folders) {
    std::string text;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) text += i + 1 == folders.size() ? " or " : ", ";
        text += folders[i];
    }
    return text;
}

// A whole decimal number in [lo, hi]: digits with an optional leading '-', nothing else.
bool parseInt(const char* text, int64_t lo, int64_t hi, int64_t& out) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno == ERANGE || !end || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

[[noreturn]] void badValue(const std::string& option, const char* value) {
    fatalProblem(2, "bad value for", option.c_str(), ("'" + std::string(value) + "'").c_str());
}

} // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    const std::vector<std::string> dataFolders = dataFolderCandidates(executableFolder(argv[0]));
    bool dataGiven = false;
    DesktopOptions desktop;
    bool headless = false;
    // The first option given that only a window, or only a headless run, takes.
    std::string windowOnly, headlessOnly;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) fatalProblem(2, "option", arg.c_str(), (std::string("needs ") + what).c_str());
            const char* v = argv[++i];
            if (!*v) badValue(arg, v);
            return v;
        };
        auto only = [&](std::string& first, const std::string& option) {
            if (first.empty()) first = option;
        };
        int64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            printUsage(dataFolders);
            return 0;
        } else if (arg == "--version") {
            std::printf("korvane %s\n", gameVersion());
            return 0;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--data") {
            options.dataFolder = value("a folder");
            dataGiven = true;
        } else if (arg == "--size" && i + 1 < argc && std::string(argv[i + 1]) == "auto") {
            ++i;
            desktop.autoSize = 1;
            only(windowOnly, "--size auto");
        } else if (arg == "--scale") {
            const char* v = value("a number");
            if (!parseInt(v, 1, 16, n)) badValue(arg, v);
            desktop.scale = static_cast<int32_t>(n);
            only(windowOnly, arg);
        } else if (arg == "--fullscreen") {
            desktop.fullscreen = 1;
            only(windowOnly, arg);
        } else if (arg == "--config") {
            desktop.configPath = value("a file");
            only(windowOnly, arg);
        } else if (arg == "--size") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
                h < 64 || w > 4096 || h > 4096)
                badValue(arg, v);
            options.width = desktop.width = w;
            options.height = desktop.height = h;
            desktop.autoSize = 0;
        } else if (arg == "--threads") {
            const char* v = value("a number");
            const int32_t threads = parseRenderThreads(v);
            if (threads == 0) badValue(arg, v);
            options.threads = desktop.threads = threads;
        } else if (arg == "--seed") {
            const char* v = value("a number");
            if (!parseInt(v, 0, 0xFFFFFFFFLL, n)) badValue(arg, v);
            options.seed = static_cast<uint32_t>(n);
            only(headlessOnly, arg);
        } else if (arg == "--script") {
            options.scriptPath = value("a file");
            only(headlessOnly, arg);
        } else if (arg == "--frames") {
            const char* v = value("a number");
            if (!parseInt(v, 0, 0x7FFFFFFF, n)) badValue(arg, v);
            options.frames = static_cast<int32_t>(n);
            only(headlessOnly, arg);
        } else if (arg == "--dump") {
            options.dumpFolder = value("a folder");
            only(headlessOnly, arg);
        } else if (arg == "--dump-every") {
            const char* v = value("a number");
            if (!parseInt(v, 1, 0x7FFFFFFF, n)) badValue(arg, v);
            options.dumpEvery = static_cast<int32_t>(n);
            only(headlessOnly, arg);
        } else if (arg == "--audio-out") {
            options.audioOut = value("a file");
            only(headlessOnly, arg);
        } else if (arg == "--device") {
            const char* v = value("pocketpc, smartphone or qwerty");
            if (std::strcmp(v, "pocketpc") == 0)
                options.deviceName = "PocketPC";
            else if (std::strcmp(v, "smartphone") == 0)
                options.deviceName = "Smartphone";
            else if (std::strcmp(v, "qwerty") == 0) {
                options.deviceName = "Smartphone";
                desktop.qwerty = true;
            } else
                badValue(arg, v);
        } else if (arg == "--mute") {
            options.mute = true;
        } else {
            fatalProblem(2, "unknown option", arg.c_str(), "try --help");
        }
    }
    if (headless && !windowOnly.empty())
        fatalProblem(2, "option", windowOnly.c_str(), "only for the window, not with --headless");
    if (!headless && !headlessOnly.empty())
        fatalProblem(2, "option", headlessOnly.c_str(), "only with --headless");
    // Nothing is played with --mute, so a capture would only ever hold silence.
    if (options.mute && !options.audioOut.empty())
        fatalProblem(2, "option", "--audio-out", "not with --mute");
    // A player who starts the window game from a menu never sees stderr.
    if (!headless) showFatalMessagesInDialogs();
    if (!dataGiven) {
        options.dataFolder = findDataFolder(dataFolders);
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(options.dataFolder) / "app0.bin", error))
            fatalLine(2, ("korvane: no game data in " + listOfFolders(dataFolders) +
                          " (build it, or point --data at it)")
                             .c_str());
    }
    requireUsableDataFolder(options.dataFolder.c_str());
    // Only the build tree's data folder (beside the executable) or one named by
    // --data takes the saved state; an installed game saves in the XDG folder.
    options.dataInstalled = !dataGiven && options.dataFolder != dataFolders.front();
    if (!headless) {
        desktop.dataFolder = options.dataFolder;
        desktop.dataInstalled = options.dataInstalled;
        desktop.deviceName = options.deviceName;
        desktop.mute = options.mute;
        return DesktopShell(desktop).run();
    }
    if (options.scriptPath.empty() && options.frames < 0) options.frames = kDefaultFrames;
    HeadlessRun run(options);
    return run.run();
}
