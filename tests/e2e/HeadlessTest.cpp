// The headless runner's key scripts and the korvane executable's command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/GameRun.h"
#include "scene/GameKeys.h"
#include "shell/headless/KeyScript.h"
#include "support/KeptInputs.h"

namespace fs = std::filesystem;

namespace {

using Kind = KeyEvent::Kind;

// The lines come out of time order, with comments and a blank line between them that must leave no
// events.
TEST(KeyScript, ExpandsPressesAndTapsAndSortsByTime) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# demo\n"
                             "100 press fire\n"
                             "\n"
                             "50 tap 120 40   # a tap\n"
                             "300 down 9\n"
                             "320 up 9\n"
                             "400 press 78\n"
                             "500 stop\n",
                             error))
        << error;
    struct Expected {
        uint32_t time;
        Kind kind;
        int32_t code, x, y;
    };
    // A press holds its key for 50 ms (100 to 150) and a tap is released 50 ms after it lands (50
    // to 100). At 100 the key comes before the release, as its line stands first in the script, so
    // equal times keep script order. A single digit is the key of that character, 9 being 57,
    // while 78 is taken as the code itself.
    const Expected expected[] = {
        {50, Kind::Tap, 0, 120, 40}, {100, Kind::Down, 5, 0, 0},  {100, Kind::Release, 0, 120, 40},
        {150, Kind::Up, 5, 0, 0},    {300, Kind::Down, 57, 0, 0}, {320, Kind::Up, 57, 0, 0},
        {400, Kind::Down, 78, 0, 0}, {450, Kind::Up, 78, 0, 0},   {500, Kind::Stop, 0, 0, 0}};
    ASSERT_EQ(script.events().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const KeyEvent& e = script.events()[i];
        EXPECT_EQ(e.time, expected[i].time) << i;
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        if (e.kind == Kind::Tap || e.kind == Kind::Release) {
            EXPECT_EQ(e.x, expected[i].x) << i;
            EXPECT_EQ(e.y, expected[i].y) << i;
        } else {
            EXPECT_EQ(e.code, expected[i].code) << i;
        }
    }
    EXPECT_EQ(script.endTime(), 500u);
}

TEST(KeyScript, NamesTheFirstBadLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first case has a good line before the bad one, and the script must still end up without
    // events: parsing is all or nothing. Where 1 stands alone on the first line, both lines are
    // bad and the earlier one is named. 99999999999 does not fit in 32 bits.
    const Case cases[] = {{"10 press fire\nsoon press fire\n", "line 2: "},
                          {"10\n", "line 1: "},
                          {"10 press\n", "line 1: "},
                          {"10 press nothing\n", "line 1: "},
                          {"10 tap 5\n", "line 1: "},
                          {"10 tap -1 5\n", "line 1: "},
                          {"10 jump\n", "line 1: "},
                          {"1\n2 press fire fire\n", "line 1: "},
                          {"5 press fire extra\n", "line 1: "},
                          {"-5 press fire\n", "line 1: "},
                          {"99999999999 press fire\n", "line 1: "}};
    for (const Case& c : cases) {
        KeyScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, error)) << c.text;
        // rfind from position 0 finds the text only at the very start, so this checks a prefix and
        // leaves the wording after it free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(script.events().empty()) << c.text;
    }
}

// Every game key name the settings file takes works in a script too.
TEST(KeyScript, KeyNamesAndNumbers) {
    for (const GameKeyName& n : gameKeyNames()) {
        KeyScript script;
        std::string error;
        ASSERT_TRUE(script.parse(std::string("100 press ") + n.name + "\n", error))
            << n.name << ": " << error;
        // One press gives two events, down and up; the code is read from the first.
        ASSERT_EQ(script.events().size(), 2u);
        EXPECT_EQ(script.events()[0].code, n.code) << n.name;
    }
    // Numbers run over a signed byte, -128 to 127, and -1 is the answer for what is no key. Names
    // are case-sensitive: Fire fails where fire works in the scripts above.
    EXPECT_EQ(KeyScript::codeOf("78"), 78);
    EXPECT_EQ(KeyScript::codeOf("-128"), -128);
    EXPECT_EQ(KeyScript::codeOf("128"), -1);
    EXPECT_EQ(KeyScript::codeOf("Fire"), -1);
    EXPECT_EQ(KeyScript::codeOf(""), -1);
}

// Kept scripts without a single event (each once made a run go on for ever)
// play the default number of frames and end.
TEST(HeadlessRun, AScriptWithoutEventsPlaysTheDefaultFrames) {
    TempDataFolder data;
    int32_t kept = 0;
    // The scripts share one data folder, so a later run starts with whatever the earlier ones left
    // there.
    for (const KeptInput& script : keptInputs("e2e", "no-events-")) {
        ++kept;
        HeadlessOptions options;
        options.dataFolder = data.path();
        options.mute = true;
        options.scriptPath = script.path;
        HeadlessRun run(options);
        EXPECT_EQ(run.run(), 0) << script.name;
        EXPECT_EQ(run.framesPlayed(), kDefaultFrames) << script.name;
    }
    // With no kept scripts found, the loop would pass without testing anything.
    EXPECT_GE(kept, 2);
}

TEST(KeyScript, ReadsOnlyRegularFilesOfBoundedSize) {
    TempFolder temp("korvane-big");
    const fs::path big = temp / "big.keys";
    std::ofstream(big) << "100 press fire\n";
    // Growing the file this way avoids writing 16 MiB; one byte over the limit is enough to be
    // refused.
    fs::resize_file(big, KeyScript::kMaxBytes + 1); // the rest reads as zero bytes
    KeyScript script;
    std::string error;
    EXPECT_FALSE(script.load(big.c_str(), error));
    EXPECT_EQ(error, "larger than 16 MiB");
    // The text "100 press fire" is 14 characters and its newline makes 15, so the padding goes and
    // the script is good again.
    fs::resize_file(big, 15); // just the line
    EXPECT_TRUE(script.load(big.c_str(), error)) << error;
    EXPECT_EQ(script.events().size(), 2u);
    // The two events of the load before must not outlive a failed one.
    EXPECT_FALSE(script.load(temp.path().c_str(), error));
    EXPECT_EQ(error, "a folder, not a file");
    EXPECT_TRUE(script.events().empty());
}

// The capture follows the virtual clock: a menu left alone for 20 s holds the
// whole start tune (not just the first two buffers of it) and lasts as long as
// the run, silence included.
TEST(HeadlessRun, TheSoundCaptureCoversTheWholeRun) {
    TempDataFolder data;
    HeadlessOptions options;
    options.dataFolder = data.path();
    options.frames = 312;
    options.audioOut = data.path() + "/out.wav";
    HeadlessRun run(options);
    ASSERT_EQ(run.run(), 0);

    // Skips the 44 bytes of a plain WAV header, then joins 16-bit samples low byte first. The high
    // byte stays signed so that it carries the sign: FF FF gives 255 | -256 = -1. An odd last byte
    // is dropped.
    auto samplesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> samples;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | bytes[i + 1] << 8));
        return samples;
    };
    std::vector<int16_t> heard = samplesOf(options.audioOut);
    std::vector<int16_t> tune = samplesOf(data.path() + "/music3.wav");
    // Eight samples a millisecond is 8000 Hz mono: 1000 ms of game time must give 8000 samples.
    EXPECT_EQ(heard.size(), static_cast<size_t>(run.elapsed()) * 8);
    ASSERT_GT(heard.size(), tune.size());
    // The tune is the only sound of the menu: it is heard whole, from where it starts.
    auto firstSound = [](const std::vector<int16_t>& s) {
        size_t i = 0;
        while (i < s.size() && s[i] == 0) ++i;
        return i;
    };
    // The tune may open with silence of its own, which has to be taken off to find where it
    // starts: with 10 silent samples in it and the first sound heard at 500, it starts at 490.
    const size_t lead = firstSound(tune);
    const size_t at = firstSound(heard);
    // Both bounds come before the comparison: at - lead is unsigned and would wrap below zero, and
    // the tune must not run past the end of the capture.
    ASSERT_GE(at, lead);
    ASSERT_LE(at - lead + tune.size(), heard.size());
    EXPECT_TRUE(std::equal(tune.begin(), tune.end(), heard.begin() + static_cast<ptrdiff_t>(at - lead)));
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<ptrdiff_t>(at - lead + tune.size()), heard.end(),
                            [](int16_t s) { return s == 0; }));
}

// The executable beside the data folder.
std::string korvane() {
    return (fs::path(KORVANE_DATA_DIR).parent_path() / "korvane").string();
}

int exitStatus(const std::string& arguments) {
    // The arguments go through a shell, so they may hold quotes, and what the program prints is
    // dropped.
    const std::string command = korvane() + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Outcome {
    int status = -1;                // -1: ended by a signal
    std::vector<std::string> lines; // what it wrote on stderr
};

// Runs a bash command line, in which $K is the executable, and reads its stderr.
Outcome runShell(const std::string& command) {
    TempFolder temp("korvane-stderr");
    const fs::path log = temp / "stderr";
    const fs::path script = temp / "command.sh";
    // The redirection follows the command's last part, so with several commands joined by
    // semicolons only the last one's output is caught. The stream is a temporary that closes at
    // the end of the statement, which completes the script before bash reads it.
    std::ofstream(script) << "K='" << korvane() << "'\n"
                          << command << " >/dev/null 2>'" << log.string() << "'\n";
    const int status = std::system(("bash '" + script.string() + "'").c_str());
    Outcome out;
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read before returning, as the log goes with the temporary folder.
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    return out;
}

Outcome runKorvane(const std::string& arguments) {
    return runShell("$K " + arguments);
}

// Every refusal is one line naming the option and why, with status 2.
TEST(Executable, RefusesBadCommandLinesWithOneLine) {
    TempDataFolder data;
    const std::string dataArg = " --data " + data.path();
    struct Case {
        std::string arguments;
        std::string line;
    };
    // The quotes are meant for the shell: '' arrives as an empty value and ' 5' keeps its leading
    // space. Each case also gets a complete data folder, so a refusal cannot come from missing
    // game data.
    const Case cases[] = {
        {"--headless --bogus", "korvane: unknown option --bogus: try --help"},
        {"--headless --size 10x10", "korvane: bad value for --size: '10x10'"},
        {"--headless --size 240", "korvane: bad value for --size: '240'"},
        {"--headless --frames -3", "korvane: bad value for --frames: '-3'"},
        {"--headless --frames ''", "korvane: bad value for --frames: ''"},
        {"--headless --seed ''", "korvane: bad value for --seed: ''"},
        {"--headless --seed 12x", "korvane: bad value for --seed: '12x'"},
        {"--headless --seed ' 5'", "korvane: bad value for --seed: ' 5'"},
        {"--headless --dump-every 99999999999999999999",
         "korvane: bad value for --dump-every: '99999999999999999999'"},
        {"--headless --dump ''", "korvane: bad value for --dump: ''"},
        {"--headless --frames", "korvane: option --frames: needs a number"},
        {"--headless --device desk", "korvane: bad value for --device: 'desk'"},
        {"--headless --no-assist reticle",
         "korvane: bad value for --no-assist: 'reticle' (banner, sight, advance or panel)"},
        {"--headless --no-assist", "korvane: option --no-assist: needs banner, sight, advance or panel"},
        {"--headless --scale 2", "korvane: option --scale: only for the window, not with --headless"},
        {"--fullscreen --headless", "korvane: option --fullscreen: only for the window, not with --headless"},
        {"--headless --config x.ini", "korvane: option --config: only for the window, not with --headless"},
        {"--headless --size auto", "korvane: option --size auto: only for the window, not with --headless"},
        {"--script x.keys", "korvane: option --script: only with --headless"},
        {"--seed 3 --frames 4", "korvane: option --seed: only with --headless"},
        {"--audio-out x.wav", "korvane: option --audio-out: only with --headless"},
        {"--headless --mute --audio-out x.wav", "korvane: option --audio-out: not with --mute"},
    };
    for (const Case& c : cases) {
        Outcome out = runKorvane(dataArg + " " + c.arguments);
        EXPECT_EQ(out.status, 2) << c.arguments;
        EXPECT_EQ(out.lines, std::vector<std::string>{c.line}) << c.arguments;
    }
    EXPECT_EQ(
        runKorvane("--headless --data /nonexistent").lines,
        std::vector<std::string>{"korvane: no game data in /nonexistent (build it, or point --data at it)"});
    EXPECT_EQ(exitStatus("--help"), 0);
    // Without a display there is no window to open: one line that says so, and
    // status 2. (The system's display libraries may add lines of their own.)
    Outcome noDisplay = runShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $K" + dataArg);
    EXPECT_EQ(noDisplay.status, 2);
    std::vector<std::string> ours;
    for (const std::string& line : noDisplay.lines)
        if (line.rfind("korvane: ", 0) == 0) ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].rfind("korvane: no display to open a window on: ", 0), 0u) << ours[0];
}

// Outputs that cannot be written stop the run before the game starts, with one line.
TEST(Executable, ChecksEveryOutputBeforeTheRun) {
    TempDataFolder data;
    const std::string folder = data.path();
    std::ofstream(folder + "/plain") << "x";
    // A plain open of a fifo blocks until its other end is opened, so the refusal has to come
    // without one, or the test would hang.
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    fs::create_directories(folder + "/locked");
    // Without the write right the folder can be listed and entered, but no file can be made in it.
    fs::permissions(folder + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0; // root writes into a read-only folder anyway
    struct Case {
        std::string arguments;
        std::string line;
        bool skipAsRoot = false;
    };
    // /proc/self is a real folder that takes no new files even from root, so unlike the locked
    // ones that case is not skipped.
    const Case cases[] = {
        {"--dump " + folder + "/plain/frames",
         "korvane: frame folder " + folder + "/plain/frames: a part of the path is not a folder"},
        {"--dump " + folder + "/plain", "korvane: frame folder " + folder + "/plain: not a folder"},
        {"--dump " + folder + "/locked",
         "korvane: frame folder " + folder + "/locked: cannot make files in it: permission denied", true},
        {"--dump /proc/self", "korvane: frame folder /proc/self: cannot make files in it: no such file"},
        {"--audio-out " + folder + "/missing/out.wav",
         "korvane: sound capture " + folder + "/missing/out.wav: no such folder"},
        {"--audio-out " + folder, "korvane: sound capture " + folder + ": a folder, not a file"},
        {"--audio-out " + folder + "/fifo", "korvane: sound capture " + folder + "/fifo: not a regular file"},
        {"--audio-out " + folder + "/locked/out.wav",
         "korvane: sound capture " + folder + "/locked/out.wav: permission denied", true},
        {"--script " + folder, "korvane: key script " + folder + ": a folder, not a file"},
        {"--script " + folder + "/fifo", "korvane: key script " + folder + "/fifo: not a regular file"},
        {"--script /nonexistent/demo.keys", "korvane: key script /nonexistent/demo.keys: no such file"},
    };
    for (const Case& c : cases) {
        if (c.skipAsRoot && root) continue;
        Outcome out = runKorvane("--headless --frames 5 --data " + folder + " " + c.arguments);
        EXPECT_EQ(out.status, 2) << c.arguments;
        EXPECT_EQ(out.lines, std::vector<std::string>{c.line}) << c.arguments;
    }
    EXPECT_TRUE(data.readSave().empty()); // the game never started
    EXPECT_TRUE(fs::is_fifo(folder + "/fifo"));
    // Full rights again, so that clearing the temporary folder does not depend on the locked one
    // being empty.
    fs::permissions(folder + "/locked", fs::perms::owner_all);
}

// A write that fails during the run (here at the file size limit, as on a full
// disk) is reported once; the game plays on to its end and the status is 2.
TEST(Executable, AWriteThatFailsDuringTheRunIsReportedOnce) {
    TempDataFolder data;
    const std::string folder = data.path();
    struct Case {
        std::string output;
        std::string line; // how it starts
    };
    const Case cases[] = {
        {"--audio-out " + folder + "/out.wav", "korvane: sound capture " + folder + "/out.wav: "},
        {"--dump " + folder + "/frames", "korvane: frame " + folder + "/frames/frame00001.png: "},
    };
    for (const Case& c : cases) {
        fs::remove(folder + "/korvane");
        // With SIGXFSZ ignored, writes past the limit fail (EFBIG) instead of ending the program.
        Outcome out = runShell("trap '' XFSZ; ulimit -f 8; $K --headless --frames 300 --data " + folder +
                               " " + c.output);
        EXPECT_EQ(out.status, 2) << c.output;
        ASSERT_EQ(out.lines.size(), 1u) << c.output;
        EXPECT_EQ(out.lines[0].rfind(c.line, 0), 0u) << out.lines[0];
        // The saved state shows that the game got to its end in spite of the failure.
        EXPECT_EQ(data.readSave().size(), 12u) << c.output;
    }
}

// The output and exit status of a command line of the executable.
std::pair<std::string, int> run(const std::string& arguments) {
    std::string output;
    FILE* pipe = popen((korvane() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return {"", -1};
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose waits for the program; reading to the end first keeps it from being cut off or stuck
    // on a full pipe.
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Executable, ThreadCountsMustBeWholeNumbersFromOne) {
    TempDataFolder data;
    const std::string dataArg = " --data " + data.path();
    // The last one is an empty value once the shell has taken the quotes.
    for (const char* bad : {"0", "-1", "two", "''"}) {
        const auto [output, status] = run("--headless --frames 1 --threads " + std::string(bad) + dataArg);
        EXPECT_EQ(status, 2) << bad;
        EXPECT_EQ(output.rfind("korvane: bad value for --threads: ", 0), 0u) << output;
    }
    EXPECT_EQ(run("--headless --threads").second, 2);
    // Above the cap is lowered to it, and plays.
    EXPECT_EQ(run("--headless --mute --frames 5 --threads 200" + dataArg).second, 0);
    EXPECT_NE(run("--help").first.find("--threads N"), std::string::npos);
}

// A scripted run of the executable writes the frames asked for and the saved state.
TEST(Executable, PlaysAScriptAndDumpsFrames) {
    TempDataFolder data;
    const std::string script = data.path() + "/run.keys";
    // The second word of a line is the event and the last one the key, so the up key is held from
    // 7000 to 8000. The stop at 9000 comes with the mission still going, which the last check
    // relies on.
    std::ofstream(script)
        << "3600 press 78\n4200 press 65\n6000 press fire\n7000 down up\n8000 up up\n9000 stop\n";
    const std::string frames = data.path() + "/frames";
    // A failed run ends the test here, as listing a folder that was never made would throw.
    ASSERT_EQ(exitStatus("--headless --mute --data " + data.path() + " --script " + script + " --dump " +
                         frames + " --dump-every 20"),
              0);
    int32_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(frames)) {
        Frame f = readPng(entry.path().string());
        // An unreadable file comes back as 0 x 0, so the size also proves that the frame was read.
        EXPECT_EQ(f.width, 240) << entry.path();
        EXPECT_EQ(f.height, 320) << entry.path();
        ++pngs;
    }
    EXPECT_GE(pngs, 5);
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    // Entries 0 and 1 are the side and the front, in the order savedCampaign gives them.
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[1], 5);
    EXPECT_NE(saved[10], 0); // quit in the middle of the mission
}

} // namespace
