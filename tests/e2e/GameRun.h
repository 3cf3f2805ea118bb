#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/App.h"
#include "scene/GameKeys.h"
#include "shell/headless/HeadlessRun.h"
#include "support/TempFolder.h"

// Whole-game tests play the real game headless, in this process, against a
// private copy of the built data folder, so saved states never leak between
// tests. They steer it by what it shows (a Driver reacting at every wait of
// the game) rather than by fixed times, and look at the App between frames.

// A fresh temporary folder holding every built data file but the saved state;
// removed with everything in it when the object goes.
class TempDataFolder {
public:
    TempDataFolder();

    const std::string& path() const { return m_folder.path(); }
    // The saved state's twelve entries; empty when there is no 24-byte file.
    std::vector<int32_t> readSave() const;
    // Writes a saved state of the twelve entries.
    void writeSave(const std::array<int32_t, 12>& entries) const;

private:
    TempFolder m_folder{"korvane-e2e"};
};

// A saved campaign in progress with a fresh player and no mission under way.
std::array<int32_t, 12> savedCampaign(int32_t side, int32_t front, int32_t difficulty = 0);
// Leaves one enemy to destroy and hits the last one hard enough: the mission is won at its next step.
void destroyTheLastEnemy(App& app);

// The labels of a menu's items in order (text items, and the text of button rows).
std::vector<std::string> menuLabels(Vsprite* menu);
// The label of the menu's highlighted item ("" when it has none).
std::string currentLabel(Vmenu* menu);
// The first menu shown directly on the App whose first item is `firstLabel`; null when none.
Vmenu* findMenu(App& app, const char* firstLabel);
// The briefing's orders ticker: a text node directly on the App; null when none.
Vtext* findTicker(App& app);
// A front-end menu (not a hint bar) is shown on the App.
bool menuShown(App& app);
// The briefing is up with no menu over it.
bool briefingShown(App& app);
// A mission frame is being played: the player is on the battlefield and no briefing is up.
bool inMission(App& app);
// A key pressed and released at once (queued, not held).
void press(App& app, int32_t code);

// Reacts to the game at every wait: each step waits until its condition has
// held for its time, then acts; a step that acts more than once (choose,
// repeat) hands on when its action says it is done. The run stops after the
// last step.
class Driver {
public:
    using Condition = std::function<bool(App&)>;
    using Action = std::function<void(App&)>;

    // Acts once when `condition` has held for `afterMs` of game time.
    Driver& when(Condition condition, Action action, uint32_t afterMs = 0);
    // Picks `label` in the menu whose first item is `firstLabel`: moves down one
    // item a frame until it is highlighted, then selects it.
    Driver& choose(const char* firstLabel, const char* label);
    // Leaves the briefing with fire once its key delay is over.
    Driver& leaveBriefing();
    // Waits for a mission frame, then acts.
    Driver& inMissionDo(Action action, uint32_t afterMs = 0);
    // Runs `action` at every wait until `until` holds (then the next step starts).
    Driver& repeat(Action action, Condition until);

    // One wait of the game: the current step looks and maybe acts.
    void onWait(App& app, uint32_t now);
    // All steps done.
    bool finished() const { return m_next >= m_steps.size(); }
    // The step the driver is waiting at (for failure messages).
    size_t position() const { return m_next; }

private:
    struct Step {
        Condition ready;
        std::function<bool(App&)> act; // true: the step is done
        uint32_t afterMs = 0;
    };
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_holding = false;
    uint32_t m_since = 0;
};

// One headless game on a data folder: 240 x 320 Pocket PC unless told otherwise.
class GameRun {
public:
    explicit GameRun(const TempDataFolder& data);
    ~GameRun();

    HeadlessOptions options;
    // Called at every wait after the driver (optional).
    std::function<void(HeadlessRun&)> watch;

    // Plays until the driver is done (the game is then told to stop) or the
    // time limit in game milliseconds is reached; returns the exit status.
    // The App stays inspectable until the next play or the end of the object.
    int play(Driver& driver, uint32_t limitMs = 600000);
    App& app() const { return *m_run->app(); }
    HeadlessRun& run() const { return *m_run; }
    // Game time when the driver finished (0 when it did not).
    uint32_t finishedAt() const { return m_finishedAt; }

private:
    std::unique_ptr<HeadlessRun> m_run;
    uint32_t m_finishedAt = 0;
};

// A PNG frame read back: 0xRRGGBB pixels, row-major.
struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Distinct colours in the rectangle (half-open).
    int32_t colours(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Pixels in the rectangle brighter than `level` on every channel.
    int32_t brightPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) const;
};
// Reads a PNG file; an empty frame when it cannot be read.
Frame readPng(const std::string& path);
