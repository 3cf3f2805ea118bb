/*
 * Runs the game's life on the game thread: run loads the resources, repeats the briefing until no
 * new game was started from its menu, plays missions until the shell stops the program, then
 * saves. The rest serves that path: moving campaign and player values to and from the saved state,
 * laying out hint bars, panel and briefing after a resize, and placing the chase camera. Player,
 * map and view3d may be missing, so most helpers test them first. A node counts as shown only
 * while it hangs directly under the App, and panelOpen decides how much of the hint bar can be
 * seen.
 */
#include "game/App.h"

#include <cstdio>

#include "game/Battlefield.h"
#include "game/Tank.h"
#include "game/TankFactory.h"
#include "game/Truck.h"
#include "math/Random.h"
#include "math/SineTable.h"
#include "media/ModelPackage.h"
#include "runtime/Runtime.h"
#include "scene/GameKeys.h"

#include "PictureNumbers.h"

Ref<App> theApp;

// The rights notice comes last and is the widest line: it sets the panel's
// width, and it fits the smallest screen.
const char* const App::kLegalLines[] = {
    "A tank battle game",
    "Made by the Korvane team",
    "(c) The Korvane developers",
};

namespace {
// Interned labels, so a text is one String for the whole run.
String* text(const char* literal) {
    return intern(literal);
}
} // namespace

App::App() : world(new Vphysics()) {
    // The mission globals start as at program start, also for a later game in the same process.
    enemiesLeft = 0;
    groundBase = 0;
    advanceEdge = 0;
}

App::~App() {
    // The vehicles' view of the battlefield goes with the application that set it.
    if (battlefield.get() == view3d.get()) battlefield = nullptr;
    // Joined here even if a view still holds the pool.
    if (renderWorkers) renderWorkers->stop();
}

void App::setRenderThreads(int32_t threads) {
    // With one thread or fewer no pool exists, and the game thread draws alone. The view's own
    // reference is replaced too, so that it does not go on using the old pool.
    renderWorkers = threads > 1 ? new RenderWorkers(threads) : nullptr;
    if (view3d) view3d->renderWorkers = renderWorkers;
}

// The workers are joined first, so that none is drawing while the trees come apart. The nodes are
// destroyed one by one because the App's own tree does not reach a detached node, such as the hint
// bar of the other mode.
void App::dismantle() {
    if (renderWorkers) renderWorkers->stop();
    if (world) world->removeAllBut(nullptr);
    dismantleVehicles();
    assistOverlay.dismantle();
    Vsprite* owned[] = {driveHints.get(), aimHints.get(), hud.get(),    player.get(),        lastEnemy.get(),
                        truck.get(),      map.get(),      view3d.get(), briefingScreen.get()};
    for (Vsprite* node : owned)
        if (node) node->destroyTree();
    destroyTree();
}

bool App::mapShown() {
    return map && map->m_parent.get() == this;
}
bool App::view3dShown() {
    return view3d && view3d->m_parent.get() == this;
}

// ---------------------------------------------------------------------------
// Loading and the main loop

void App::loadResources() {
    // Set either way: a second game in the same process must not inherit the layout.
    pocketPcLayout = m_shell && m_shell->deviceName()->equals(intern("PocketPC"));
    largeScreen = pocketPcLayout ? 1 : 0;
    smallFont = new Vfont();
    smallFont->load("f10.bin");
    // A screen under 177 wide or 161 high gets the small font for everything and loses the button
    // layout, even on a Pocket PC: 176 x 220 counts as small because of its width.
    if (m_height < 161 || m_width < 177) {
        defaultFont = smallFont;
        largeScreen = 0;
    } else {
        Ref<Vfont> large(new Vfont());
        large->load("f13.bin"); // a missing file leaves the font empty but in use
        defaultFont = large;
    }
    defaultTextColour = 0xFFFFFFFFu;
    panelBackgroundColour = kPanelColour;
    layoutMargin = 2;

    m_pictures = new Vilib(m_shell, intern("app"));

    Ref<Vsprite> splash(new Vsprite());
    splash->assignPicture(m_pictures.get(), kPictureSplash);
    showPicture(splash.get());
    flush();
    waitFrame(0); // starts the frame clock
    // Has to come before the player's tank is made, since side picks the tank's type and the saved
    // entries fill in its fuel, rounds and damage.
    loadGame();
    playSound("music3");
    removeChild(splash.get());
    m_pictures->freePicture(kPictureSplash);

    if (!world) world = new Vphysics();
    initRuntime();
    loadModels(intern("p3d"), m_pictures);

    player = createTank(side, kPlayerMaxDamage);
    if (player) {
        player->fuel = toFixed(getEntry(SaveEntry::PlayerFuel));
        player->rounds = getEntry(SaveEntry::PlayerRounds);
        player->damage = getEntry(SaveEntry::PlayerDamage);
        // A saved tank at or over the damage limit would start the game already destroyed, so it
        // starts undamaged instead.
        if (player->damage >= kPlayerMaxDamage) player->damage = 0;
    }

    map = loadBattlefieldMap();

    driveHints = new Vmenu();
    aimHints = new Vmenu();
    struct Hint {
        const char* label;
        int32_t picture; // -1: text only
    };
    static const Hint kDrive[] = {{"0 Menu", -1},
                                  {"2 Go", kPictureArrowUp},
                                  {"4 Left", kPictureArrowLt},
                                  {"5 Fire", -1},
                                  {"6 Right", kPictureArrowRt},
                                  {"8 Back", kPictureArrowDn},
                                  {"3 View", -1},
                                  {"9 Aim", -1}};
    static const Hint kAim[] = {{"0 Menu", -1},
                                {"2 Up", kPictureArrowUp},
                                {"4 Left", kPictureArrowLt},
                                {"5 Fire", -1},
                                {"6 Right", kPictureArrowRt},
                                {"8 Down", kPictureArrowDn},
                                {"3 View", -1},
                                {"9 Drive", -1}};
    for (const Hint& h : kDrive) {
        if (h.picture < 0)
            driveHints->addItem(text(h.label));
        else
            driveHints->addItemWithPicture(text(h.label), h.picture);
    }
    for (const Hint& h : kAim) {
        if (h.picture < 0)
            aimHints->addItem(text(h.label));
        else
            aimHints->addItemWithPicture(text(h.label), h.picture);
    }
    // Decided above from both the device and the screen size; the buttons are made only once both
    // menus have all their items.
    if (largeScreen) {
        makeButtons(driveHints.get());
        makeButtons(aimHints.get());
    }

    hud = new Vsprite();
    hud->setDepth(-1000);
    hud->setFillColour(kPanelColour);
    enemyLine = hud->addTextBelowWidth(text("Enemy:\t"), 2);
    roundsLine = hud->addTextBelowWidth(text("Rounds:\t"), 2);
    fuelLine = hud->addTextBelowWidth(text("Fuel:\t"), 2);
    armorLine = hud->addTextBelowWidth(text("Armor:\t"), 2);

    panelOpen = 0;
    waitFrame(3000); // the splash stays at least three seconds
}

void App::run() {
    loadResources();
    // A nonzero result means a new game was begun from the menu, so its own briefing follows with
    // the menu closed, and again for as long as each one ends in another new game. Zero goes
    // straight on to the missions.
    if (briefing(1)) {
        while (isRunning() && briefing(0)) {
        }
    }
    while (isRunning()) playMission();
    saveGame();
    dispose();
    if (m_shell) m_shell->stopSound();
}

// ---------------------------------------------------------------------------
// Saved state

void App::loadGame() {
    // Filled with the present values before the load, so a value the load leaves alone keeps its
    // present setting.
    CampaignState campaign = campaignState();
    saveData.load(*m_shell, campaign);
    side = campaign.side;
    front = campaign.front;
    difficulty = campaign.difficulty;
    enemiesLeft = campaign.enemiesLeft;
    soundOff = campaign.soundOff ? 1 : 0;
}

int32_t App::getEntry(int32_t i) {
    return saveData.getEntry(i);
}
void App::setEntry(int32_t i, int32_t v) {
    saveData.setEntry(i, v);
}

int32_t App::saveGame() {
    return writeSavedState(true);
}

// Side and difficulty are saved as they stand, so a caller that changes them must do so before
// this call. Without a player only the campaign is reset.
int32_t App::newGame(int32_t newFront) {
    if (player) {
        player->rounds = kFreshRounds;
        player->fuel = toFixed(kFreshFuel);
        player->damage = kFreshDamage;
    }
    front = newFront;
    return writeSavedState(false);
}

CampaignState App::campaignState() const {
    return {side, front, difficulty, enemiesLeft, soundOff != 0};
}

int32_t App::writeSavedState(bool missionInProgress) {
    if (!m_shell) return 0;
    PlayerState state;
    // The values follow the order of PlayerState's fields: damage, fuel, rounds, x, z. Without a
    // player the struct's defaults are saved.
    if (player) state = {player->damage, player->fuel, player->rounds, player->m_x, player->m_z};
    return saveData.save(*m_shell, campaignState(), state, missionInProgress) ? 1 : 0;
}

Ref<Tank> App::createTank(int32_t type, int32_t id) {
    // The qualifier is needed because this member hides the free function of the same name.
    return ::createTank(this, type, id);
}

// ---------------------------------------------------------------------------
// Screen layout

int32_t App::onResize() {
    // Without a pending change nothing below runs, which lets the frame loops call this on every
    // pass.
    if (!applySize()) return 0;
    if (view3d) {
        view3d->focalLength = focalLength;
        view3d->Viewport::setSize(m_width, m_height);
        fitTerrainSky(view3d.get());
    }
    if (mapShown()) centerMap();
    // briefingScreen is set only for a briefing, so its being there tells which of the two layouts
    // is wanted.
    if (briefingScreen)
        layoutBriefing();
    else
        layoutHints();
    return 1;
}

void App::layoutHints() {
    if (!driveHints || !aimHints || !player) return;
    Vmenu* bar = hintBar();
    // The bar of the current mode is not up, so the mode has changed or nothing is shown yet. Both
    // bars are detached because the other one may still be in the scene.
    if (!bar->hasParent()) {
        driveHints->detach();
        aimHints->detach();
        insertByDepth(bar);
        bar->selectByKey(kDigit9);
    } else if (bar->currentIndex() == 0) {
        bar->selectByKey(kDigit9);
    }
    if (panelOpen) {
        if (!hud->hasParent()) insertByDepth(hud.get());
    } else {
        hud->detach();
    }
    // With the panel closed the bar is pushed down until only its first item stays on the screen:
    // at height 240 and an item height of 14 the bar starts at 226. An empty bar has no first
    // item, so its own height is used.
    int32_t shown = panelOpen || !bar->m_firstChild ? bar->m_height : bar->m_firstChild->m_height;
    bar->setOffsetPixels(m_width - bar->m_width, m_height - shown);
}

void App::closePanel() {
    if (!panelOpen) return;
    panelOpen = 0;
    layoutHints();
}

void App::layoutBriefing() {
    if (!briefingScreen) return;
    int32_t x = (m_width - 320) / 2;
    if (x < 0) {
        // Too narrow for the whole map: keep the battle's column in view.
        x = m_width / 2 - 20 * battleColumn;
        // Keeps the map's right edge from leaving a gap. At width 176, column 12 asks for -152 and
        // gets -144; column 3 asks for 28 and the next line makes it 0.
        if (x < m_width - 320) x = m_width - 320;
        if (x > 0) x = 0;
    }
    int32_t y = (m_height - 240) / 2;
    if (y < 0) y = 0;
    // The root carries the whole map: the map picture, its first child, stays at
    // the root's origin.
    briefingScreen->setOffsetPixels(x, y);
}

void App::showPicture(Vsprite* node) {
    addCentered(node);
    // Centring leaves a negative offset where the picture is larger than the screen. One that is
    // only too tall is moved to the top; one that is too wide is scaled, 160 over 320 giving one
    // half. The test for a positive width keeps the division from meeting zero.
    if (node->m_offsetY < 0 && m_width >= node->m_width) {
        node->setOffsetFixed(node->m_offsetX, 0);
    } else if (node->m_offsetX < 0 && node->m_width > 0) {
        node->setScale(fdiv(m_width, node->m_width));
        node->setOffsetFixed(0, 0);
    }
}

int32_t App::waitForKey(int32_t ms) {
    flush();
    tapX = 0;
    tapY = 0;
    for (;;) {
        if (onResize()) return 1;
        waitFrame(64);
        // Time is counted in whole frames and the key is looked at before the limit, so a key in
        // the last frame still counts. With 100 ms and frames of 64 ms the wait ends after the
        // second frame, and a wait of 0 still takes one.
        ms -= m_frameTime;
        int32_t key = nextKey();
        if (key == kFire || key == kSoft || key == kBack || key == kNewline || key == kSpace ||
            key == kDigit5)
            return key;
        if (!isRunning()) return 0;
        if (ms <= 0) return 1;
    }
}

// 0x4000 is half opacity. At 64 ms a frame the line loses 256 a frame, so a fully opaque one
// reaches the floor after 64 frames, about four seconds.
void App::fadeHudLine(Vsprite* line) {
    fixed o = line->m_opacity - 4 * m_frameTime;
    line->setOpacity(o < 0x4000 ? 0x4000 : o);
}

// ---------------------------------------------------------------------------
// Cameras and views

void App::placeCamera() {
    if (!player || !view3d) return;
    angle a = player->m_yaw;
    fixed back = kChaseCameraBack;
    fixed height = kChaseCameraHeight;
    // A player taken out of the scene is watched from farther back, about 25.0, and slightly to
    // one side. In aim mode the camera closes in to about 13.3 and follows the turret, whose yaw
    // is added to the hull's.
    if (!player->hasParent()) {
        a -= 1820;
        back = 819150;
    } else if (player->aimMode) {
        a += player->turret ? player->turret->m_yaw : 0;
        back = 436880;
        height = 0x3FFF0;
    }
    view3d->setHeading(a);
    const CameraPlace camera = chaseCamera(player->m_x, player->m_y, player->m_z, a, back, height);
    view3d->setPosition(camera.x, camera.y, camera.z);
    // The App's view shares the terrain view's position but takes the heading negated. The two
    // must be changed together, or the objects would slide against the ground.
    setPosition(view3d->m_x, view3d->m_y, view3d->m_z);
    m_yaw = -a;
}

bool App::needsCameraSync() {
    if (!player || !player->turret || !view3d) return true;
    const Vsprite* t = player->turret.get();
    // True when the middle of the turret's screen box lies off either side: at width 176, edges
    // 170 and 200 have their middle at 185. The left test needs only the sign of the sum.
    if (t->m_left + t->m_right < 0 || (t->m_left + t->m_right) / 2 > m_width) return true;
    if (!(m_height >= t->m_top || player->speed > 0)) return true;
    // Farther than about 60.0 from the player on the ground plane, whatever the heading.
    if (fdist(view3d->m_x - player->m_x, view3d->m_z - player->m_z) > 1965960) return true;
    if (player->speed >= kMotorSpeed) return false;
    angle viewing = player->m_yaw + (player->aimMode ? t->m_yaw : 0);
    // Wrapped so that two headings on either side of the full turn compare as close together.
    angle d = wrapAngle(viewing - view3d->m_yaw);
    if (d >= -kThirtyDegrees && d <= kThirtyDegrees) return false;
    // While the matching turn key or fire is held the camera waits; once it is released, the next
    // call that still finds the angle too wide asks for the move.
    if (d < -kThirtyDegrees && (isKeyDown(kLeft) || isKeyDown(kDigit4) || isKeyDown(kFire))) return false;
    if (d > kThirtyDegrees && (isKeyDown(kRight) || isKeyDown(kDigit6) || isKeyDown(kFire))) return false;
    return true;
}

void App::showView3d() {
    if (map) removeChild(map.get());
    if (view3d) insertByDepth(view3d.get());
    tilt = 0;
    useBattlefieldProjection(this);
}

void App::centerMap() {
    if (!map) return;
    // The scale is width / 80 in fixed point, so 240 pixels give 3.0. The product is taken in 64
    // bits because it would overflow 32 from a width of 65536.
    map->setScale(static_cast<int32_t>(static_cast<int64_t>(m_width) * 32768 / 80));
    scrollMap();
}

void App::scrollMap() {
    if (map && player) scrollMapTo(this, map.get(), player->m_x, player->m_z);
}
