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

#include "game/Assists.h"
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
    "  --record FILE      record the session (the player's, the script's or, with --replay, the\n"
    "                     replay's: recorded again) to a replay file\n"
    "  --replay FILE      play a replay file instead of the player's input or a script (in the window\n"
    "                     at the recorded pace); it brings its own size, device, sound, assists and\n"
    "                     saved state\n"
    "  --force            with --replay: play a replay of another version or other data, warned\n"
    "  --frame-hashes FILE  write one line per frame: its number and its 64-bit hash\n"
    "  --check HASHES     with --replay: stop at the first frame whose hash differs from HASHES\n"
    "                     (status 1)\n"
    "  --save-out FILE    with --record or --replay: copy the final saved state to FILE\n"
    "  --classic          no assists: the original frames (over the settings file's [assists])\n"
    "  --no-assist NAME   turn one assist off: banner, sight, advance or panel (repeatable)\n"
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

// The value of a whole-number option, in [lo, hi]; anything else ends the program.
int64_t numberValue(const char* option, const char* value, int64_t lo, int64_t hi) {
    int64_t n = 0;
    if (!parseInt(value, lo, hi, n)) badValue(option, value);
    return n;
}

// What the command line asks for, as far as it has been read.
struct CommandLine {
    HeadlessOptions headless; // the headless run's, and what both kinds of run take
    DesktopOptions window;    // what only the window takes
    bool headlessRun = false;
    bool dataGiven = false;
    // The first option given that a replay sets itself (or that makes no sense with one).
    std::string replaySets;
    // The first option given that only a window, or only a headless run, takes.
    std::string windowOnly, headlessOnly;

    static void firstOnly(std::string& first, const std::string& option) {
        if (first.empty()) first = option;
    }
};

// Which kind of run an option belongs to.
enum class Scope { Both, Window, Headless };
// Whether an option can go with --replay: a replay brings its own size, device,
// sound, seed, input and assists, so the options that set them are refused.
enum class WithReplay { Taken, Refused };

// One option: its name, what its value is (null when it takes none; a missing
// value is said as "needs ..."), which runs take it, what it sets, and whether it
// can go with --replay.
struct Option {
    const char* name;
    const char* needs;
    Scope scope;
    void (*apply)(CommandLine& line, const char* option, const char* value);
    WithReplay withReplay = WithReplay::Taken;
};

void applySize(CommandLine& line, const char* option, const char* value) {
    if (std::strcmp(value, "auto") == 0) {
        line.window.autoSize = 1;
        CommandLine::firstOnly(line.windowOnly, "--size auto");
        return;
    }
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(value, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
        h < 64 || w > 4096 || h > 4096)
        badValue(option, value);
    line.headless.width = line.window.width = w;
    line.headless.height = line.window.height = h;
    line.window.autoSize = 0;
}

void applyDevice(CommandLine& line, const char* option, const char* value) {
    if (std::strcmp(value, "pocketpc") == 0) {
        line.headless.deviceName = "PocketPC";
    } else if (std::strcmp(value, "smartphone") == 0) {
        line.headless.deviceName = "Smartphone";
    } else if (std::strcmp(value, "qwerty") == 0) {
        line.headless.deviceName = "Smartphone";
        line.window.qwerty = true;
    } else {
        badValue(option, value);
    }
}

void applyThreads(CommandLine& line, const char* option, const char* value) {
    const int32_t threads = parseRenderThreads(value);
    if (threads == 0) badValue(option, value);
    line.headless.threads = line.window.threads = threads;
}

// An option whose value is a file of the session's: `field` of SessionOptions.
template <std::string SessionOptions::*field>
void applySessionFile(CommandLine& line, const char*, const char* value) {
    line.headless.session.*field = value;
}

void applyNoAssist(CommandLine& line, const char* option, const char* value) {
    const uint32_t bit = Assists::bitNamed(value);
    if (bit == 0)
        fatalProblem(2, "bad value for", option,
                     ("'" + std::string(value) + "' (" + Assists::kNameList + ")").c_str());
    line.headless.assistsOff |= bit;
    line.window.assistsOff |= bit;
}

const Option kOptions[] = {
    {"--headless", nullptr, Scope::Both,
     [](CommandLine& line, const char*, const char*) { line.headlessRun = true; }},
    {"--data", "a folder", Scope::Both,
     [](CommandLine& line, const char*, const char* v) {
         line.headless.dataFolder = v;
         line.dataGiven = true;
     }},
    {"--size", "WxH", Scope::Both, applySize, WithReplay::Refused},
    {"--device", "pocketpc, smartphone or qwerty", Scope::Both, applyDevice, WithReplay::Refused},
    {"--mute", nullptr, Scope::Both,
     [](CommandLine& line, const char*, const char*) { line.headless.mute = true; }, WithReplay::Refused},
    {"--threads", "a number", Scope::Both, applyThreads},
    {"--classic", nullptr, Scope::Both,
     [](CommandLine& line, const char*, const char*) {
         line.headless.assistsOff = line.window.assistsOff = Assists::kAll;
     },
     WithReplay::Refused},
    {"--no-assist", "banner, sight, advance or panel", Scope::Both, applyNoAssist, WithReplay::Refused},
    {"--scale", "a number", Scope::Window,
     [](CommandLine& line, const char* o, const char* v) {
         line.window.scale = static_cast<int32_t>(numberValue(o, v, 1, 16));
     }},
    {"--fullscreen", nullptr, Scope::Window,
     [](CommandLine& line, const char*, const char*) { line.window.fullscreen = 1; }},
    {"--config", "a file", Scope::Window,
     [](CommandLine& line, const char*, const char* v) { line.window.configPath = v; }},
    {"--seed", "a number", Scope::Headless,
     [](CommandLine& line, const char* o, const char* v) {
         line.headless.seed = static_cast<uint32_t>(numberValue(o, v, 0, 0xFFFFFFFFLL));
     },
     WithReplay::Refused},
    {"--script", "a file", Scope::Headless,
     [](CommandLine& line, const char*, const char* v) { line.headless.scriptPath = v; },
     WithReplay::Refused},
    {"--frames", "a number", Scope::Headless,
     [](CommandLine& line, const char* o, const char* v) {
         line.headless.frames = static_cast<int32_t>(numberValue(o, v, 0, 0x7FFFFFFF));
     }},
    {"--dump", "a folder", Scope::Headless,
     [](CommandLine& line, const char*, const char* v) { line.headless.dumpFolder = v; }},
    {"--dump-every", "a number", Scope::Headless,
     [](CommandLine& line, const char* o, const char* v) {
         line.headless.dumpEvery = static_cast<int32_t>(numberValue(o, v, 1, 0x7FFFFFFF));
     }},
    {"--audio-out", "a file", Scope::Headless,
     [](CommandLine& line, const char*, const char* v) { line.headless.audioOut = v; }},
    {"--record", "a file", Scope::Both, applySessionFile<&SessionOptions::recordPath>},
    {"--replay", "a file", Scope::Both, applySessionFile<&SessionOptions::replayPath>},
    {"--frame-hashes", "a file", Scope::Both, applySessionFile<&SessionOptions::frameHashesPath>},
    {"--check", "a file", Scope::Both, applySessionFile<&SessionOptions::checkPath>},
    {"--save-out", "a file", Scope::Both, applySessionFile<&SessionOptions::saveOutPath>},
    {"--force", nullptr, Scope::Both,
     [](CommandLine& line, const char*, const char*) { line.headless.session.force = true; }},
};

// Reads every option into `line`; a bad one ends the program with one line and
// status 2. False when the line asked for --help or --version, which are answered here.
bool readCommandLine(int argc, char** argv, const std::vector<std::string>& dataFolders, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(dataFolders);
            return false;
        }
        if (arg == "--version") {
            std::printf("korvane %s\n", gameVersion());
            return false;
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (arg == o.name) option = &o;
        if (!option) fatalProblem(2, "unknown option", arg.c_str(), "try --help");
        const char* value = nullptr;
        if (option->needs) {
            if (i + 1 >= argc)
                fatalProblem(2, "option", arg.c_str(), (std::string("needs ") + option->needs).c_str());
            value = argv[++i];
            if (!*value) badValue(arg, value);
        }
        option->apply(line, option->name, value);
        if (option->scope == Scope::Window) CommandLine::firstOnly(line.windowOnly, arg);
        if (option->scope == Scope::Headless) CommandLine::firstOnly(line.headlessOnly, arg);
        if (option->withReplay == WithReplay::Refused) CommandLine::firstOnly(line.replaySets, arg);
    }
    return true;
}

// Refuses an option the kind of run asked for does not take, with one line and status 2.
void checkCombination(const CommandLine& line) {
    if (line.headlessRun && !line.windowOnly.empty())
        fatalProblem(2, "option", line.windowOnly.c_str(), "only for the window, not with --headless");
    if (!line.headlessRun && !line.headlessOnly.empty())
        fatalProblem(2, "option", line.headlessOnly.c_str(), "only with --headless");
    // Nothing is played with --mute, so a capture would only ever hold silence.
    if (line.headless.mute && !line.headless.audioOut.empty())
        fatalProblem(2, "option", "--audio-out", "not with --mute");
    const SessionOptions& session = line.headless.session;
    if (session.replayPath.empty()) {
        if (!session.checkPath.empty()) fatalProblem(2, "option", "--check", "only with --replay");
        if (session.force) fatalProblem(2, "option", "--force", "only with --replay");
        if (!session.saveOutPath.empty() && session.recordPath.empty())
            fatalProblem(2, "option", "--save-out", "only with --record or --replay");
        return;
    }
    if (!line.replaySets.empty())
        fatalProblem(2, "option", line.replaySets.c_str(), "not with --replay (the replay brings its own)");
}

// Settles the data folder: the one --data names, else the first of dataFolders
// that holds the game's data; a folder without usable data ends the program
// with status 2.
void settleDataFolder(CommandLine& line, const std::vector<std::string>& dataFolders) {
    HeadlessOptions& options = line.headless;
    if (!line.dataGiven) {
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
    options.dataInstalled = !line.dataGiven && options.dataFolder != dataFolders.front();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> dataFolders = dataFolderCandidates(executableFolder(argv[0]));
    CommandLine line;
    if (!readCommandLine(argc, argv, dataFolders, line)) return 0;
    checkCombination(line);
    // A player who starts the window game from a menu never sees stderr.
    if (!line.headlessRun) showFatalMessagesInDialogs();
    settleDataFolder(line, dataFolders);
    HeadlessOptions& options = line.headless;
    if (!line.headlessRun) {
        DesktopOptions& desktop = line.window;
        desktop.dataFolder = options.dataFolder;
        desktop.dataInstalled = options.dataInstalled;
        desktop.deviceName = options.deviceName;
        desktop.mute = options.mute;
        desktop.session = options.session;
        return DesktopShell(desktop).run();
    }
    // A replay plays until its events run out.
    if (options.scriptPath.empty() && options.session.replayPath.empty() && options.frames < 0)
        options.frames = kDefaultFrames;
    HeadlessRun run(options);
    return run.run();
}
