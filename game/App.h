#pragma once
#include <cstdint>
#include <vector>

#include "game/AssistOverlay.h"
#include "game/Assists.h"
#include "game/GameInput.h"
#include "game/GameWorld.h"
#include "render3d/V3dView.h"
#include "render3d/VpolyTerrain.h"
#include "render3d/Vterrain.h"
#include "runtime/SavedState.h"
#include "scene/Vphysics.h"
#include "ui/Vfont.h"
#include "ui/Vmenu.h"
#include "ui/Vtext.h"

class Tank;
class Truck;
struct SideBriefing;

// The game: at once the top-level 3D view (its store is the frame the shell
// shows) and the owner of every game object. The shell creates it, hands it its
// display, gives it its size and input through `input` and runs `run` on the
// game thread, which loads the resources, shows the briefing and menus, and
// plays missions one after another until the program stops.
class App : public V3dView, public GameWorld {
public:
    App();
    ~App() override;

    // The game thread's whole life: loading, the front end, missions; saves the
    // state and stops the sound on the way out. Returns when the game stops.
    void run() override;
    // Applies a pending screen size: the terrain view, map and hints follow. 1 on a change.
    virtual int32_t onResize();
    // The App keeps its tree when the shell disposes of it.
    void dispose() override {}
    // Takes apart every tree the App owns, in the scene or not (the hint bars,
    // the panel, the vehicles, the ground, the views, the physics world), so that
    // dropping the App frees them all. For a shell that outlives its game. The
    // render workers are joined.
    void dismantle();
    // How many threads draw the frame (the game thread included; 1, the default,
    // draws on the game thread alone). Called by the shell before run; the workers
    // start when the ground is first drawn.
    void setRenderThreads(int32_t threads);

    // Adds a picture node; a node above the screen moves to the top when the
    // screen is wide enough, one left of it is scaled to the screen's width.
    virtual void showPicture(Vsprite* node);
    // Lowers a panel line's opacity by 4 x the frame time, not below half.
    virtual void fadeHudLine(Vsprite* line);
    virtual void helpScreen();
    virtual int32_t campaignEnd();
    virtual Vmenu* makeButtons(Vmenu* menu);
    // The mission briefing; nonzero when a new game was started from its menu.
    virtual int32_t briefing(int32_t openMenu);
    virtual Ref<Vsprite> addMapMarker(Vsprite* parent, int32_t picture, int32_t column, int32_t row);
    virtual void layoutBriefing();
    // The main menu; 1 when a new game was set up (the current mission must end).
    virtual int32_t mainMenu();
    virtual void closePanel();
    // The side and level menu; 1 when a side was chosen, 0 for Back.
    virtual int32_t sideMenu();
    virtual void centerMap();
    virtual void showView3d();
    virtual void loadGame();
    virtual int32_t getEntry(int32_t i);
    virtual int32_t saveGame();
    virtual void setEntry(int32_t i, int32_t v);
    // Resets the campaign at `front` with a fresh player; the save's result.
    virtual int32_t newGame(int32_t newFront);
    virtual void updateHud();
    virtual Ref<Tank> createTank(int32_t type, int32_t id);
    virtual bool needsCameraSync();
    // Waits for a key: 5, 6, 7, 10, 32 or 53; 1 when the time ran out or the
    // screen was resized; 0 when the game stops.
    virtual int32_t waitForKey(int32_t ms);

    // The player assists in force (all on unless the shell says otherwise); set
    // by the shell before run, never while the game runs.
    void setAssists(const Assists& assists) { assistOverlay.assists = assists; }
    const Assists& assists() const { return assistOverlay.assists; }

    // Everything the game takes from outside (keys, taps, size, stop) comes in here.
    GameInput& input() { return m_input; }

    // GameWorld: what the vehicles see of the application.
    Viewport* frame() override { return this; }
    Vilib* library() override { return m_pictures.get(); }
    Vphysics* physics() override { return world.get(); }
    Vsprite* scene() override { return this; }
    Tank* playerTank() override { return player.get(); }
    void flushView() override { flush(); }

    // One mission from set-up to its end (won, lost, a new game or quitting).
    void playMission();
    void setupMission();
    void buildGround();
    void spawnEnemy();
    void placeCamera();
    void scrollMap();
    void layoutHints();
    // The mission's texture pass: releases the textures whose names start with
    // prefix (the tank nobody drives), binds the others by name.
    void releaseSpareTextures(const char* prefix);
    // The mission's outcome: 1 won, -1 lost, 0 still playing.
    int32_t outcome();
    // Loading, before the front end: fonts, library, splash, saved state, models,
    // the player's tank, the ground, the hint bars and the panel.
    void loadResources();
    // Moves the front after a mission and saves.
    void endMission(bool won);
    // Takes the mission's enemies and truck apart and forgets them.
    void dismantleVehicles();

    int32_t side = 0;
    int32_t difficulty = 0;
    Ref<Vfont> smallFont;
    int32_t front = 0;
    Ref<Vsprite> briefingScreen;
    Ref<Vmenu> driveHints;
    Ref<Vmenu> aimHints;
    uint8_t panelOpen = 0;
    Ref<VpolyTerrain> map;
    Ref<Vsprite> hud;
    Ref<Vtext> enemyLine, fuelLine, roundsLine, armorLine;
    Ref<Vterrain> view3d;
    Ref<Tank> player;
    Ref<Tank> lastEnemy;
    uint8_t largeScreen = 0;
    Ref<Truck> truck;
    int32_t battleColumn = 0;
    int32_t battleRow = 0;
    SavedState saveData;
    Ref<Vphysics> world;
    // The enemy tanks of the current mission (they come back after each kill).
    // A tank that leaves the physics world for good is out of every list, so
    // the mission takes its vehicles apart itself when it is over.
    std::vector<Ref<Tank>> missionEnemies;
    // The assists' nodes over the mission's frames.
    AssistOverlay assistOverlay;

    // The about panel's lines under the title; the last is the rights notice.
    static const char* const kLegalLines[];
    static constexpr int32_t kLegalLineCount = 3;

private:
    friend class AssistOverlay; // reads which view is shown
    GameInput m_input{*this};

    void aboutPanel(Vmenu* menu);
    bool mapShown();
    bool view3dShown();
    // The frame loop's translation of one key (taps, the open hint bar).
    int32_t translateKey(int32_t key, Vmenu* bar);
    // The frame loop's action for one translated key.
    void actOnKey(int32_t key, bool& cameraSync, bool& missionOver);

    // The briefing's nodes while it is up.
    struct BriefingNodes {
        Ref<Vsprite> root;   // the map with its labels, grid and markers (briefingScreen)
        Ref<Vsprite> labels; // the capitals' names, hidden while the menu is up
        Ref<Vsprite> battleMarker, nextBattleMarker; // the two battles, blinking in turn
        Ref<Vtext> ticker;                           // the orders, when there is a next battle
    };
    // Shows the campaign map on a black screen: the picture, the capitals' names,
    // the grid and the capitals' markers.
    BriefingNodes showBriefingMap();
    // Marks the cells of the current and the next front line; the current line's
    // battle cell in the side's columns becomes battleColumn and battleRow.
    void markFrontLines(BriefingNodes& nodes, const SideBriefing& sb);
    // The orders ticker, shown from the screen's right edge.
    Ref<Vtext> showOrdersTicker(const SideBriefing& sb);
    // The briefing's frames, the ticker running and the battle markers blinking,
    // until fire, the ticker's end or the menu ends them (the menu first when
    // menuNow): 1 when a new game was started from the menu, 0 otherwise, -1 when
    // the game stops.
    int32_t runBriefing(BriefingNodes& nodes, bool menuNow);

    // The hint bar of the player's mode: aiming or driving.
    Vmenu* hintBar();
    // The player's tank at the start place the mission set up, in the world and the scene.
    void placePlayerAtStart();
    // A fresh mission's start: the player topped up to a fresh player's supplies,
    // and the last enemy placed 60.0 ahead of the player, within 30 degrees either side.
    void applyStartRules();
    // The mission's supply truck, driving for the player.
    void addTruck();
    // The mission's frames until it is over: true when it was won, lost or ended by
    // a new game; false when the game stops first.
    bool playMissionFrames();
    // The command a held key gives once no key has come for `idle` ms (over 500):
    // fire held on a direction item of the open panel repeats it, a held tap fires,
    // and up held in aim mode for over a second goes back to driving; 0 for none.
    int32_t heldKeyCommand(int32_t idle, Vmenu* bar);
    // Draws a mission frame: the map view follows the player; the 3D view is
    // wiped in after a camera move (cameraSync, or the camera falling behind).
    void drawMissionFrame(bool& cameraSync);
    // The 2 s after the outcome: the world plays on without the hint bars, then fades.
    void playOutMission();
    // After a finished mission: the player stopped and no mission place kept, the
    // 3D view back, then the briefings.
    void leaveFinishedMission();

    // The campaign values the saved state keeps, as the App holds them now.
    CampaignState campaignState() const;
    // Saves the campaign and the player (saveGame, and newGame with
    // missionInProgress false: no mission place is written). 1 when the file was written.
    int32_t writeSavedState(bool missionInProgress);
};

// The one application, set by the shell; the allocator and the shell reach it here.
extern Ref<App> theApp;

// Panel background: half-transparent dark blue.
inline constexpr uint32_t kPanelColour = 0x80404080u;
