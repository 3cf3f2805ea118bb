#pragma once
// The saved state on some bytes, for the fuzz target (a header, so that a test can
// replay what it finds). One game is loaded once, on the smallest screen the game
// takes; then for every input the bytes become the file "korvane" beside a copy of
// the game's data, the game reads them as loading does (the campaign, and the
// player's tank of its side with its damage, fuel and rounds) and plays on from
// there as a session does after loading: the briefing with the main menu open,
// where Resume is chosen when it is offered, the briefing left with fire, then
// the mission (the battle the briefing marked, the saved place or a start
// searched for, the enemies and the truck), with driving, firing, turning,
// aiming and the map. A front whose briefing shows the campaign's end goes there
// as the game does. The game is stopped a few frames into the mission (or after
// a second when none starts), saves as on the way out, and the file must hold
// what the game had, read back as the game reads it.
//
// What a whole session gave beside that: the start-up itself (the splash, the
// resources loaded with the file already in place), which reads nothing else of
// the file than what the game reads here.
//
// The game is set back between inputs as a session starts it: the virtual clock,
// the random numbers, the campaign and mission values and the keys; the mission
// takes its vehicles apart itself and the screen is emptied, so an input plays
// the same whatever came before it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz/ScratchFiles.h"
#include "game/App.h"
#include "game/Tank.h"
#include "math/Random.h"
#include "runtime/Clock.h"
#include "runtime/Files.h"
#include "runtime/SavedState.h"
#include "scene/GameKeys.h"
#include "shell/core/SavedStateFolder.h"
#include "shell/headless/HeadlessRun.h"

namespace savedstatedriver {

// The screen: the smallest the game takes (--size), so that a frame costs little.
inline constexpr int32_t kWidth = 64, kHeight = 64;
// The virtual clock's tick when each input starts.
inline constexpr uint32_t kStartTick = 1;

// A key pressed and let go at `at` milliseconds, or only pressed (held) or only let go.
struct Press {
    int32_t at;
    int32_t key;
    bool down, up;
};
// The front end, from the input's start (a frame is 64 ms): Resume in the menu,
// then fire to leave the briefing.
inline constexpr Press kFrontEnd[] = {{64, 'R', true, true}, {128, kFire, true, true}};
// The mission, from its first frame: drive, fire, turn and aim, fire again, the
// map shown and hidden. The game stops at kMissionStop.
inline constexpr Press kMission[] = {
    {0, kUp, true, false},      {64, kFire, true, true},    {128, kLeft, true, false},
    {128, kDigit9, true, true}, {192, kLeft, false, true},  {192, kFire, true, true},
    {256, kUp, false, true},    {256, kDigit3, true, true}, {320, kDigit3, true, true}};
inline constexpr int32_t kMissionStop = 384;
// When no mission has started by then (the campaign's end, a front with no
// Resume), the game stops.
inline constexpr int32_t kFrontEndStop = 1024;

// The scratch folder holding the game's data files (copied once from `dataFolder`).
inline const std::string& gameFolder(const char* dataFolder) {
    static const std::string folder = [dataFolder] {
        const std::string& scratch = readerdrivers::scratchFolder();
        copyDataFiles(dataFolder, scratch);
        return scratch;
    }();
    return folder;
}

// The loaded game the inputs play in.
class Session {
public:
    explicit Session(const char* dataFolder) : m_folder(gameFolder(dataFolder)) {
        setProgramFolder(m_folder.c_str());
        useSavedStateFolder(m_folder);
        useVirtualClock(kStartTick);
        resetRandom();
        m_display = new HeadlessGameDisplay(std::string(), true);
        m_display->setDeviceName("PocketPC");
        theApp = new App();
        m_keptApp = theApp; // the session outlives theApp: the game stays whole to the end
        m_app = theApp.get();
        m_app->setShell(m_display.get());
        m_app->input().resize(kWidth, kHeight);
        m_app->loadResources(); // with no saved state: a fresh campaign
        clearScreen();
    }

    // Plays the bytes as the saved state; true when the game saved what it had,
    // else false after a line on stderr.
    bool play(const uint8_t* data, size_t size) {
        startInput();
        readerdrivers::writeFile(SavedState::kFileName, data, size);
        App& app = *m_app;
        app.loadGame();
        if (app.player) app.player->destroyTree();
        app.createPlayer();
        app.playCampaign(); // until the presses stop it
        const bool ok = app.saveGame() ? savedWhatItHad() : failed("the game did not save");
        clearScreen();
        // What the input made goes with it (the player's tank, the display's
        // records of what was shown): with as many frees as allocations the
        // fuzzer takes a run for one without a leak and does not run it again
        // to look for one.
        if (app.player) app.player->destroyTree();
        app.player = nullptr;
        app.lastEnemy = nullptr;
        m_display->clearRecords();
        return ok;
    }

private:
    // Sets the game back as a session starts it (and the process's clock, folders
    // and application back to the session's, should anything have changed them).
    void startInput() {
        App& app = *m_app;
        theApp = m_keptApp;
        setProgramFolder(m_folder.c_str());
        setSaveFolder(m_folder.c_str());
        setVirtualSleepHook(&Session::onSleep, this);
        useVirtualClock(kStartTick);
        resetRandom();
        while (app.nextKey() != 0) {
        }
        for (int32_t k = 0; k <= kDigit9; ++k) app.input().release(k);
        app.tapX = 0;
        app.tapY = 0;
        app.m_lastFrameTime = static_cast<int32_t>(tickCount());
        app.m_frameTime = 0;
        app.m_lastSoundTime = 0;
        app.m_stopped = 0;
        app.side = app.front = app.difficulty = 0;
        app.soundOff = 0;
        enemiesLeft = groundBase = advanceEdge = 0;
        app.battleColumn = app.battleRow = 0;
        app.panelOpen = 0;
        app.lastEnemy = nullptr;
        m_nextFrontEnd = m_nextMission = 0;
        m_missionStart = -1;
    }

    // The screen emptied as loading leaves it: nothing shown, no briefing, no
    // vehicle in the world.
    void clearScreen() {
        App& app = *m_app;
        app.removeAllChildren();
        if (app.briefingScreen) app.briefingScreen->destroyTree();
        app.briefingScreen = nullptr;
        if (app.world) app.world->removeAllBut(nullptr);
    }

    static void onSleep(void* self) { static_cast<Session*>(self)->deliverPresses(); }

    void deliverPresses() {
        App& app = *m_app;
        const auto now = static_cast<int32_t>(tickCount() - kStartTick);
        // The mission has begun once the player's tank is in the scene.
        if (m_missionStart < 0 && app.player && app.player->hasParent()) m_missionStart = now;
        deliver(kFrontEnd, std::size(kFrontEnd), m_nextFrontEnd, now);
        if (m_missionStart >= 0) {
            deliver(kMission, std::size(kMission), m_nextMission, now - m_missionStart);
            if (now - m_missionStart >= kMissionStop) app.input().stop();
        } else if (now >= kFrontEndStop) {
            app.input().stop();
        }
    }

    void deliver(const Press* presses, size_t count, size_t& next, int32_t now) {
        for (; next < count && presses[next].at <= now; ++next) {
            const Press& p = presses[next];
            if (p.down) m_app->input().press(p.key);
            if (p.up) m_app->input().release(p.key);
        }
    }

    // The saved file, read back as the game reads a saved state, against the game.
    bool savedWhatItHad() {
        std::error_code error;
        const auto saved = std::filesystem::file_size(m_folder + "/" + SavedState::kFileName, error);
        if (error || saved != static_cast<uintmax_t>(SavedState::kSize))
            return failed("no whole saved state");
        const App& app = *m_app;
        SavedState reread;
        CampaignState campaign;
        reread.load(*m_display, campaign);
        auto same = [](int32_t a, int32_t b) { return ((a ^ b) & 0xFFFF) == 0; };
        bool ok = same(campaign.side, app.side) && same(campaign.front, app.front) &&
                  campaign.difficulty == app.difficulty && campaign.soundOff == (app.soundOff != 0);
        // While the loaded place is kept (no mission was set up) the file keeps its enemy count.
        if (!app.saveData.keepsMissionPlace) ok = ok && same(campaign.enemiesLeft, enemiesLeft);
        if (app.player)
            ok = ok && same(reread.getEntry(SaveEntry::PlayerDamage), app.player->damage) &&
                 same(reread.getEntry(SaveEntry::PlayerFuel), app.player->fuel >> 15) &&
                 same(reread.getEntry(SaveEntry::PlayerRounds), app.player->rounds);
        return ok || failed("the saved state read back differs from the game's");
    }

    bool failed(const char* what) {
        std::fprintf(stderr, "saved-state driver: %s\n", what);
        return false;
    }

    std::string m_folder;
    Ref<HeadlessGameDisplay> m_display;
    Ref<App> m_keptApp;
    App* m_app = nullptr;
    size_t m_nextFrontEnd = 0, m_nextMission = 0;
    int32_t m_missionStart = -1; // ms from the input's start; -1 before the mission
};

// True when the game, given the bytes as its saved state, played on from it and
// saved what it had.
inline bool playsFromSave(const uint8_t* data, size_t size, const char* dataFolder) {
    static Session* session = new Session(dataFolder); // kept for the whole run
    return session->play(data, size);
}

} // namespace savedstatedriver
