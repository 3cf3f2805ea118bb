#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/GameInput.h"
#include "scene/GameKeys.h"
#include "scene/Viewport.h"
#include "shell/sdl/DesktopConfig.h"
#include "shell/sdl/DesktopInput.h"
#include "shell/sdl/KeyMap.h"
#include "shell/sdl/Presentation.h"
#include "support/TempFolder.h"

namespace {

TEST(KeyMap, TheHandheldKeyTableOnAPcKeyboard) {
    KeyMap keys;
    struct Row {
        SDL_Keycode key;
        int32_t code;
    };
    for (Row r : {Row{SDLK_BACKSPACE, kBack}, Row{SDLK_ESCAPE, kBack}, Row{SDLK_RETURN, kFire},
                  Row{SDLK_F1, kFire}, Row{SDLK_F2, kSoft}, Row{SDLK_SPACE, kSpace}, Row{SDLK_0, kDigit0},
                  Row{SDLK_5, kDigit5}, Row{SDLK_8, kDigit8}, Row{SDLK_LEFT, kLeft}, Row{SDLK_UP, kUp},
                  Row{SDLK_RIGHT, kRight}, Row{SDLK_DOWN, kDown}, Row{SDLK_F8, kStar}, Row{SDLK_F9, kHash},
                  Row{SDLK_KP_2, kDigit2}, Row{SDLK_KP_9, kDigit9}, Row{SDLK_KP_ENTER, kFire},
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
    for (Row r : {Row{SDLK_a, kStar}, Row{SDLK_g, kHash}, Row{SDLK_w, kDigit1}, Row{SDLK_e, kDigit2},
                  Row{SDLK_r, kDigit3}, Row{SDLK_s, kDigit4}, Row{SDLK_d, kDigit5}, Row{SDLK_f, kDigit6},
                  Row{SDLK_z, kDigit7}, Row{SDLK_x, kDigit8}, Row{SDLK_c, kDigit9}, Row{SDLK_SLASH, kDigit0},
                  Row{SDLK_q, 0}})
        EXPECT_EQ(keys.codeForKey(r.key), r.code) << SDL_GetKeyName(r.key);
}

TEST(KeyMap, ControllerButtons) {
    KeyMap keys;
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), kLeft);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), kRight);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_UP), kUp);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kDown);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_A), kFire);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_B), kBack);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_X), kDigit3);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_Y), kDigit9);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_START), kSoft);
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
    EXPECT_EQ(keys.codeForKey(SDLK_LCTRL), kFire);
    EXPECT_EQ(keys.codeForKey(SDLK_KP_5), kFire);
    EXPECT_EQ(keys.codeForKey(SDLK_F1), 0);         // replaced
    EXPECT_EQ(keys.codeForKey(SDLK_RETURN), kFire); // always select
    EXPECT_EQ(keys.codeForKey(SDLK_q), kBack);
    EXPECT_EQ(keys.codeForKey(SDLK_ESCAPE), kBack); // always back
    EXPECT_EQ(keys.codeForKey(SDLK_BACKSPACE), 0);
    EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), kDigit9);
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
    EXPECT_EQ(keys.codeForKey(SDLK_RETURN), kFire);
    EXPECT_EQ(keys.codeForKey(SDLK_ESCAPE), kBack);
    EXPECT_EQ(keys.codeForKey(SDLK_q), kBack); // the rest of the line holds
    EXPECT_EQ(keys.codeForKey(SDLK_SPACE), kFire);
    keys.bindKey(SDLK_ESCAPE, kSoft);
    EXPECT_EQ(keys.codeForKey(SDLK_ESCAPE), kBack);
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
    EXPECT_EQ(keys.codeForKey(SDLK_RETURN), kFire);
    EXPECT_EQ(keys.codeForKey(SDLK_F1), kFire); // the bad fire line changed nothing
    // The defaults written on first start read back without a problem.
    problems.clear();
    DesktopConfig fresh;
    fresh.parse(DesktopConfig::defaultText(), "default", keys, problems);
    EXPECT_TRUE(problems.empty());
}

// [assists]: each assist on or off by its name, classic = on turns every one
// off whatever the others say; unknown names and values are reported by line.
TEST(DesktopConfig, AssistsAreSwitchedOneByOneOrAllByClassic) {
    struct Case {
        const char* lines;
        uint32_t bits;
        size_t problems;
    };
    const Case cases[] = {
        {"", Assists::kAll, 0},
        {"sight = off\npanel = no\n", Assists::kBanner | Assists::kAdvance, 0},
        {"banner = off\nbanner = on\n", Assists::kAll, 0},
        {"classic = on\nsight = on\n", 0, 0},
        {"classic = off\nadvance = off\n", Assists::kAll & ~Assists::kAdvance, 0},
        {"reticle = off\nsight = maybe\n", Assists::kAll, 2},
    };
    for (const Case& c : cases) {
        KeyMap keys;
        DesktopConfig config;
        std::vector<std::string> problems;
        config.parse(std::string("[assists]\n") + c.lines, "a.ini", keys, problems);
        EXPECT_EQ(config.assistsInForce().bits(), c.bits) << c.lines;
        ASSERT_EQ(problems.size(), c.problems) << c.lines;
        if (c.problems > 0)
            EXPECT_EQ(problems[0],
                      "a.ini:2: unknown assist 'reticle' (banner, sight, advance, panel or classic)");
    }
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
    EXPECT_EQ(keys.codeForKey(SDLK_HASH), kSoft); // the later binding wins
    EXPECT_EQ(keys.codeForKey(SDLK_SPACE), kFire);
    EXPECT_EQ(keys.codeForKey(SDLK_F8), kStar); // the empty star lines changed nothing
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
    TempFolder temp("korvane-config-folders");
    const fs::path folder = temp / "settings";
    KeyMap keys;
    DesktopConfig config;
    std::vector<std::string> problems;
    std::string whyNot;
    EXPECT_FALSE(config.load((folder / "a" / "k.ini").string(), keys, problems, whyNot, false));
    EXPECT_EQ(whyNot, "no such file");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(config.load((folder / "b" / "k.ini").string(), keys, problems, whyNot, true));
    EXPECT_TRUE(fs::exists(folder / "b" / "k.ini"));
}

// The settings file is written with its defaults on first start; a FIFO or a
// folder in its place is refused at once (never waited on) and the defaults stay.
TEST(DesktopConfig, LoadsOnlyARegularFile) {
    namespace fs = std::filesystem;
    TempFolder temp("korvane-config");
    const fs::path folder = temp.path();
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

// Every game key name a key script takes binds in the settings file too, in
// either case, for keys and for controller buttons; a [controller] line leaves
// the keys a [keys] line gave alone.
TEST(DesktopConfig, EveryGameKeyNameBinds) {
    for (const GameKeyName& n : gameKeyNames()) {
        std::string upper = n.name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        KeyMap keys;
        DesktopConfig config;
        std::vector<std::string> problems;
        config.parse("[keys]\n" + upper + " = F12\n[controller]\n" + n.name + " = leftshoulder\n", "k.ini",
                     keys, problems);
        EXPECT_TRUE(problems.empty()) << n.name;
        EXPECT_EQ(keys.codeForKey(SDLK_F12), n.code) << n.name;
        EXPECT_EQ(keys.codeForButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), n.code) << n.name;
    }
}

// The window's events on a bare viewport, through the game's input. Window
// points map to game points at half scale.
struct Events {
    explicit Events(int32_t autoSizeScale = 0)
        : input(*frame), events(
                             keys, input,
                             [](int32_t wx, int32_t wy, int32_t& gx, int32_t& gy) {
                                 gx = wx / 2;
                                 gy = wy / 2;
                             },
                             autoSizeScale) {}

    DesktopInput::Reply key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return events.handle(e);
    }
    void text(const char* typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
        events.handle(e);
    }
    void mouse(Uint32 type, Uint8 button, int32_t x, int32_t y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        events.handle(e);
    }
    DesktopInput::Reply window(Uint8 event, int32_t data1 = 0, int32_t data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return events.handle(e);
    }
    // The codes queued so far, oldest first.
    std::vector<int32_t> queued() {
        std::vector<int32_t> codes;
        while (frame->hasKey()) codes.push_back(frame->nextKey());
        return codes;
    }

    KeyMap keys;
    Ref<Viewport> frame{new Viewport()};
    GameInput input;
    DesktopInput events;
};

// A mapped key presses its code after clearing the tap position, and the text
// it types is not a key again; the text of an unmapped key is one keystroke of
// its character (capital for a letter), and leaves the tap position alone.
TEST(DesktopInput, KeysAndTheirText) {
    Events e;
    e.frame->tapX = 30;
    e.frame->tapY = 40;
    e.key(SDL_KEYDOWN, SDLK_n);
    e.text("n");
    EXPECT_EQ(e.frame->tapX, 30);
    EXPECT_EQ(e.queued(), std::vector<int32_t>{'N'});
    EXPECT_FALSE(e.frame->isKeyDown('N'));

    e.key(SDL_KEYDOWN, SDLK_5);
    e.text("5");
    EXPECT_EQ(e.frame->tapX, 0);
    EXPECT_EQ(e.frame->tapY, 0);
    EXPECT_TRUE(e.frame->isKeyDown(kDigit5));
    EXPECT_EQ(e.queued(), std::vector<int32_t>{kDigit5});
    e.key(SDL_KEYUP, SDLK_5);
    EXPECT_FALSE(e.frame->isKeyDown(kDigit5));
    EXPECT_TRUE(e.queued().empty());

    e.text("9"); // "9" types its digit: queued, never held
    e.text("ab");
    e.text("\xc3\xa9"); // more than one byte is no character of the game's
    EXPECT_EQ(e.queued(), std::vector<int32_t>{kDigit9});
    EXPECT_FALSE(e.frame->isKeyDown(kDigit9));
}

// F11 and Alt+Enter switch full screen (once per press, not on repeats) and
// are never the game's, nor is the text they type.
TEST(DesktopInput, FullScreenKeysAreTheWindows) {
    Events e;
    EXPECT_EQ(e.key(SDL_KEYDOWN, SDLK_F11), DesktopInput::Reply::ToggleFullscreen);
    EXPECT_EQ(e.key(SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 1), DesktopInput::Reply::Nothing);
    EXPECT_EQ(e.key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), DesktopInput::Reply::ToggleFullscreen);
    e.text("x");
    EXPECT_TRUE(e.queued().empty());
    EXPECT_FALSE(e.frame->isKeyDown(kSelect));
    EXPECT_EQ(e.key(SDL_KEYDOWN, SDLK_RETURN), DesktopInput::Reply::Nothing);
    EXPECT_EQ(e.queued(), std::vector<int32_t>{kSelect});
}

// The left button is the stylus: the position first, then fire down or up.
// A controller button is a key: it clears the tap position.
TEST(DesktopInput, TheMouseIsTheStylusAndButtonsAreKeys) {
    Events e;
    e.mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 60);
    EXPECT_EQ(e.frame->tapX, 50);
    EXPECT_EQ(e.frame->tapY, 30);
    EXPECT_TRUE(e.frame->isKeyDown(kFire));
    e.mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 120, 80);
    EXPECT_EQ(e.frame->tapX, 60);
    EXPECT_FALSE(e.frame->isKeyDown(kFire));
    e.mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    EXPECT_EQ(e.frame->tapX, 60);
    EXPECT_EQ(e.queued(), std::vector<int32_t>{kFire});

    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
    e.events.handle(button);
    EXPECT_EQ(e.frame->tapX, 0);
    EXPECT_TRUE(e.frame->isKeyDown(kDigit9));
    button.type = SDL_CONTROLLERBUTTONUP;
    e.events.handle(button);
    EXPECT_FALSE(e.frame->isKeyDown(kDigit9));
    EXPECT_EQ(e.queued(), std::vector<int32_t>{kDigit9});
}

// Losing the focus is the soft key; a size change asks for a new game size
// only when the game follows the window; closing the window stops the game.
TEST(DesktopInput, WindowEvents) {
    Events still;
    still.frame->tapX = 7;
    EXPECT_EQ(still.window(SDL_WINDOWEVENT_FOCUS_LOST), DesktopInput::Reply::Nothing);
    EXPECT_EQ(still.queued(), std::vector<int32_t>{kSoft});
    EXPECT_FALSE(still.frame->isKeyDown(kSoft));
    EXPECT_EQ(still.frame->tapX, 7);
    EXPECT_EQ(still.window(SDL_WINDOWEVENT_SIZE_CHANGED, 480, 640), DesktopInput::Reply::Present);
    EXPECT_EQ(still.frame->m_width, 0);
    EXPECT_EQ(still.window(SDL_WINDOWEVENT_EXPOSED), DesktopInput::Reply::Present);

    Events following(2);
    following.window(SDL_WINDOWEVENT_SIZE_CHANGED, 481, 641);
    EXPECT_EQ(following.frame->m_width, 240);
    EXPECT_EQ(following.frame->m_height, 320);
    following.window(SDL_WINDOWEVENT_SIZE_CHANGED, 126, 400); // 63 wide: too small
    EXPECT_EQ(following.frame->m_width, 240);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(following.frame->isRunning());
    following.events.handle(quit);
    EXPECT_FALSE(following.frame->isRunning());
}

} // namespace
