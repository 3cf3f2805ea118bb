#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/sdl/DesktopConfig.h"
#include "shell/sdl/KeyMap.h"
#include "shell/sdl/Presentation.h"

namespace {

TEST(KeyMap, TheHandheldKeyTableOnAPcKeyboard) {
    KeyMap keys;
    struct Row {
        SDL_Keycode key;
        int32_t code;
    };
    for (Row r : {Row{SDLK_BACKSPACE, 7}, Row{SDLK_ESCAPE, 7}, Row{SDLK_RETURN, 5}, Row{SDLK_F1, 5},
                  Row{SDLK_F2, 6}, Row{SDLK_SPACE, 32}, Row{SDLK_0, 48}, Row{SDLK_5, 53}, Row{SDLK_8, 56},
                  Row{SDLK_LEFT, 1}, Row{SDLK_UP, 3}, Row{SDLK_RIGHT, 2}, Row{SDLK_DOWN, 4}, Row{SDLK_F8, 42},
                  Row{SDLK_F9, 35}, Row{SDLK_KP_2, 50}, Row{SDLK_KP_9, 57}, Row{SDLK_KP_ENTER, 5},
                  // "9" reaches the game through the text it types; letters are no keys.
                  Row{SDLK_9, 0}, Row{SDLK_c, 0}, Row{SDLK_a, 0}, Row{SDLK_SLASH, 0}})
        EXPECT_EQ(keys.codeForKey(r.key), r.code) << SDL_GetKeyName(r.key);
}

TEST(KeyMap, QwertyLettersStandForTheDigitKeys) {
    KeyMap keys(true);
    struct Row {
        SDL_Keycode key;
        int32_t code;
    };
    for (Row r : {Row{SDLK_a, 42}, Row{SDLK_g, 35}, Row{SDLK_w, 49}, Row{SDLK_e, 50}, Row{SDLK_r, 51},
                  Row{SDLK_s, 52}, Row{SDLK_d, 53}, Row{SDLK_f, 54}, Row{SDLK_z, 55}, Row{SDLK_x, 56},
                  Row{SDLK_c, 57}, Row{SDLK_SLASH, 48}, Row{SDLK_q, 0}})
        EXPECT_EQ(keys.codeForKey(r.key), r.code) << SDL_GetKeyName(r.key);
}

TEST(KeyMap, ControllerButtons) {
    KeyMap keys;
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 1);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), 2);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_UP), 3);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN), 4);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_A), 5);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_B), 7);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_X), 51);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_Y), 57);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_START), 6);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), 0);
}

TEST(DesktopConfig, BindingsReplaceDefaultsButReturnAndEscapeStay) {
    KeyMap keys;
    DesktopConfig config;
    std::vector<std::string> problems;
    config.parse("[window]\nscale = 3\nfullscreen = yes\nsize = 480x640\n"
                 "[keys]\nfire = Left Ctrl, Keypad 5\nback = Q\n"
                 "[controller]\naim = rightshoulder\n",
                 "k.ini", keys, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(config.scale, 3);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_EQ(config.width, 480);
    EXPECT_EQ(config.height, 640);
    EXPECT_EQ(keys.codeForKey(SDLK_LCTRL), 5);
    EXPECT_EQ(keys.codeForKey(SDLK_KP_5), 5);
    EXPECT_EQ(keys.codeForKey(SDLK_F1), 0);     // replaced
    EXPECT_EQ(keys.codeForKey(SDLK_RETURN), 5); // always select
    EXPECT_EQ(keys.codeForKey(SDLK_q), 7);
    EXPECT_EQ(keys.codeForKey(SDLK_ESCAPE), 7); // always back
    EXPECT_EQ(keys.codeForKey(SDLK_BACKSPACE), 0);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), 57);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_Y), 0);
}

TEST(DesktopConfig, ReturnAndEscapeAreNeverBoundAway) {
    // By name, and by the character a one-letter key name stands for.
    KeyMap keys;
    DesktopConfig config;
    std::vector<std::string> problems;
    config.parse("[keys]\nback = Return, Q\nmenu = Escape\nsoft = \x1b\nfire = \r, Space\n", "k.ini", keys,
                 problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "k.ini:2: Return and Escape stay select and back");
    EXPECT_EQ(keys.codeForKey(SDLK_RETURN), 5);
    EXPECT_EQ(keys.codeForKey(SDLK_ESCAPE), 7);
    EXPECT_EQ(keys.codeForKey(SDLK_q), 7); // the rest of the line holds
    EXPECT_EQ(keys.codeForKey(SDLK_SPACE), 5);
    keys.bindKey(SDLK_ESCAPE, 6);
    EXPECT_EQ(keys.codeForKey(SDLK_ESCAPE), 7);
}

TEST(DesktopConfig, BadLinesAreReportedWithTheirNumberAndIgnored) {
    KeyMap keys;
    DesktopConfig config;
    std::vector<std::string> problems;
    config.parse("scale = 2\n[window]\nscale = many\nsize = 10x10\nsize = auto\nwobble = 1\n[keys]\n"
                 "jump = Space\nfire = Nonsense Key\nno equals sign\n[sound]\n",
                 "k.ini", keys, problems);
    ASSERT_EQ(problems.size(), 8u);
    EXPECT_EQ(problems[0].rfind("k.ini:1:", 0), 0u);
    EXPECT_EQ(problems[1].rfind("k.ini:3:", 0), 0u);
    EXPECT_EQ(problems[2].rfind("k.ini:4:", 0), 0u);
    EXPECT_EQ(problems[3].rfind("k.ini:6:", 0), 0u);
    EXPECT_EQ(problems[4].rfind("k.ini:8:", 0), 0u);
    EXPECT_EQ(problems[5].rfind("k.ini:9:", 0), 0u);
    EXPECT_EQ(problems[6].rfind("k.ini:10:", 0), 0u);
    EXPECT_EQ(problems[7].rfind("k.ini:11:", 0), 0u);
    EXPECT_EQ(config.scale, 0);
    EXPECT_TRUE(config.autoSize);
    EXPECT_EQ(keys.codeForKey(SDLK_RETURN), 5);
    EXPECT_EQ(keys.codeForKey(SDLK_F1), 5); // the bad fire line changed nothing
    // The defaults written on first start read back without a problem.
    problems.clear();
    DesktopConfig fresh;
    fresh.parse(DesktopConfig::defaultText(), "default", keys, problems);
    EXPECT_TRUE(problems.empty());
}

// The key '#' can be bound (quoted or by the word hash) although '#' starts a
// comment; an empty binding and an unknown section are said once each.
TEST(DesktopConfig, TheHashKeyEmptyBindingsAndUnknownSections) {
    KeyMap keys;
    DesktopConfig config;
    std::vector<std::string> problems;
    config.parse("[keys]\nfire = \"#\", Space # the hash key and space\nsoft = hash\nstar =\nstar = # none\n"
                 "[sound]\nvolume = 3\nmusic = off\n[window]\nscale=2#3\n",
                 "k.ini", keys, problems);
    EXPECT_EQ(keys.codeForKey(SDLK_HASH), 6); // the later binding wins
    EXPECT_EQ(keys.codeForKey(SDLK_SPACE), 5);
    EXPECT_EQ(keys.codeForKey(SDLK_F8), 42); // the empty star lines changed nothing
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "k.ini:4: no key given for star (a key named # is written \"#\" or hash)");
    EXPECT_EQ(problems[1], "k.ini:5: no key given for star (a key named # is written \"#\" or hash)");
    EXPECT_EQ(problems[2], "k.ini:6: unknown section [sound]; its settings are ignored");
    EXPECT_EQ(problems[3], "k.ini:10: scale is a whole number from 0 to 16"); // "2#3" is no comment
}

// A settings file the player names is written where it is asked for, but no
// folder is made for it; the default one gets its folders.
TEST(DesktopConfig, OnlyTheDefaultPathGetsItsFoldersMade) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("korvane-config-folders-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    KeyMap keys;
    DesktopConfig config;
    std::vector<std::string> problems;
    std::string whyNot;
    EXPECT_FALSE(config.load((folder / "a" / "k.ini").string(), keys, problems, whyNot, false));
    EXPECT_EQ(whyNot, "no such file");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(config.load((folder / "b" / "k.ini").string(), keys, problems, whyNot, true));
    EXPECT_TRUE(fs::exists(folder / "b" / "k.ini"));
    fs::remove_all(folder);
}

// The settings file is written with its defaults on first start; a FIFO or a
// folder in its place is refused at once (never waited on) and the defaults stay.
TEST(DesktopConfig, LoadsOnlyARegularFile) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("korvane-config-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* whyNot; // null: read
    } cases[] = {
        {folder / "new" / "korvane.ini", nullptr},
        {folder / "fifo.ini", "not a regular file"},
        {folder, "a folder, not a file"},
    };
    for (const Case& c : cases) {
        KeyMap keys;
        DesktopConfig config;
        std::vector<std::string> problems;
        std::string whyNot;
        EXPECT_EQ(config.load(c.path.string(), keys, problems, whyNot), c.whyNot == nullptr) << c.path;
        EXPECT_EQ(whyNot, c.whyNot ? c.whyNot : "") << c.path;
        EXPECT_TRUE(problems.empty()) << c.path;
        EXPECT_EQ(config.width, 240);
    }
    EXPECT_EQ(fs::file_size(folder / "new" / "korvane.ini"), DesktopConfig::defaultText().size());
    fs::remove_all(folder);
}

TEST(Presentation, WholeScaleLetterboxAndTheMouse) {
    struct Case {
        int32_t winW, winH, gameW, gameH;
        PresentRect expected;
    };
    for (Case c :
         {Case{720, 960, 240, 320, {0, 0, 720, 960, 3}}, Case{1920, 1080, 240, 320, {600, 60, 720, 960, 3}},
          Case{200, 200, 240, 320, {-20, -60, 240, 320, 1}}}) {
        PresentRect r = presentRect(c.winW, c.winH, c.gameW, c.gameH);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
        EXPECT_EQ(r.scale, c.expected.scale);
    }
    PresentRect r = presentRect(1920, 1080, 240, 320); // scale 3 at (600, 60)
    int32_t gx = 0, gy = 0;
    windowToGame(r, 240, 320, 600 + 300, 60 + 180, gx, gy);
    EXPECT_EQ(gx, 100);
    EXPECT_EQ(gy, 60);
    windowToGame(r, 240, 320, 10, 10, gx, gy); // in the bars: clamped to the frame
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gy, 0);
    windowToGame(r, 240, 320, 1900, 1070, gx, gy);
    EXPECT_EQ(gx, 239);
    EXPECT_EQ(gy, 319);
}

} // namespace
