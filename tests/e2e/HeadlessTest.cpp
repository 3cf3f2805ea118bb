// The headless runner's key scripts and the korvane executable's command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "e2e/GameRun.h"
#include "shell/headless/KeyScript.h"

namespace fs = std::filesystem;

namespace {

using Kind = KeyEvent::Kind;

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
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(script.events().empty()) << c.text;
    }
}

TEST(KeyScript, KeyNamesAndNumbers) {
    EXPECT_EQ(KeyScript::codeOf("left"), 1);
    EXPECT_EQ(KeyScript::codeOf("select"), 5);
    EXPECT_EQ(KeyScript::codeOf("back"), 7);
    EXPECT_EQ(KeyScript::codeOf("star"), 42);
    EXPECT_EQ(KeyScript::codeOf("0"), 48);
    EXPECT_EQ(KeyScript::codeOf("9"), 57);
    EXPECT_EQ(KeyScript::codeOf("78"), 78);
    EXPECT_EQ(KeyScript::codeOf("128"), -1);
    EXPECT_EQ(KeyScript::codeOf("Fire"), -1);
    EXPECT_EQ(KeyScript::codeOf(""), -1);
}

// The executable beside the data folder.
std::string korvane() {
    return (fs::path(KORVANE_DATA_DIR).parent_path() / "korvane").string();
}

int exitStatus(const std::string& arguments) {
    const std::string command = korvane() + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, RefusesBadCommandLines) {
    TempDataFolder data;
    const std::string dataArg = " --data " + data.path();
    EXPECT_EQ(exitStatus("--help"), 0);
    EXPECT_EQ(exitStatus("--headless --bogus" + dataArg), 2);
    EXPECT_EQ(exitStatus("--headless --size 10x10" + dataArg), 2);
    EXPECT_EQ(exitStatus("--headless --size 240" + dataArg), 2);
    EXPECT_EQ(exitStatus("--headless --frames -3" + dataArg), 2);
    EXPECT_EQ(exitStatus("--headless --device desk" + dataArg), 2);
    EXPECT_EQ(exitStatus("--headless --script /nonexistent/demo.keys" + dataArg), 2);
    EXPECT_EQ(exitStatus("--headless --data /nonexistent"), 2);
    // Without a display there is no window to open: a clear message and status 1.
    const std::string noDisplay =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + korvane() + dataArg + " >/dev/null 2>&1";
    const int status = std::system(noDisplay.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// The output and exit status of a command line of the executable.
std::pair<std::string, int> run(const std::string& arguments) {
    std::string output;
    FILE* pipe = popen((korvane() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return {"", -1};
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Executable, ThreadCountsMustBeWholeNumbersFromOne) {
    TempDataFolder data;
    const std::string dataArg = " --data " + data.path();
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
    std::ofstream(script)
        << "3600 press 78\n4200 press 65\n6000 press fire\n7000 down up\n8000 up up\n9000 stop\n";
    const std::string frames = data.path() + "/frames";
    ASSERT_EQ(exitStatus("--headless --mute --data " + data.path() + " --script " + script + " --dump " +
                         frames + " --dump-every 20"),
              0);
    int32_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(frames)) {
        Frame f = readPng(entry.path().string());
        EXPECT_EQ(f.width, 240) << entry.path();
        EXPECT_EQ(f.height, 320) << entry.path();
        ++pngs;
    }
    EXPECT_GE(pngs, 5);
    std::vector<int32_t> saved = data.readSave();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[1], 5);
    EXPECT_NE(saved[10], 0); // quit in the middle of the mission
}

} // namespace
