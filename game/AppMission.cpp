/*
 * Runs one mission, from building the ground to clearing the vehicles away. playMission() sets up
 * the field and the tanks, then a frame loop turns keys into a command on the player, steps the
 * world, refreshes the panel, draws and asks for the outcome. The PlayerX save entry steers the
 * setup: 0 means a fresh mission, other values resume a saved place. The player's tank outlives
 * the mission; the enemies and the truck do not.
 */
#include <cstdio>

#include "game/App.h"
#include "game/Battlefield.h"
#include "game/Tank.h"
#include "game/TankFactory.h"
#include "game/Truck.h"
#include "math/Random.h"
#include "math/SineTable.h"
#include "media/ModelPackage.h"
#include "scene/GameKeys.h"

#include "PictureNumbers.h"

namespace {
// The start search tries this often before it settles for the best grass point
// it saw; a battlefield without flat grass in the strip must not hang the game.
constexpr int32_t kStartSearchTries = 100000;
} // namespace

// groundBase must be set before the map is dressed; setupMission() later adds kGroundGrass to it
// to recognise grass.
void App::buildGround() {
    if (!map) map = loadBattlefieldMap();
    groundBase = battleColumn < 10 ? kPictureWaterA : kPictureWaterB;
    dressBattlefield(map.get(), m_pictures.get(), groundBase);
    if (!view3d) view3d = new Vterrain(m_width, m_height);
    view3d->renderWorkers = renderWorkers;
    setUpTerrainView(view3d.get(), map, m_pictures, focalLength);
    battlefield = view3d;
}

void App::releaseSpareTextures(const char* prefix) {
    ::releaseSpareTextures(prefix, m_pictures.get());
}

// Leaves the start place and heading in view3d, from where placePlayerAtStart() copies them to the
// tank.
void App::setupMission() {
    world->removeAllBut(player.get());
    buildGround();

    const char* prefix = "sherman";
    if (side == 1) {
        prefix = "t34";
        advanceEdge = 1;
    } else if (side == 2) {
        prefix = battleColumn < 7 ? "t34" : "sherman";
        advanceEdge = battleColumn < 7 ? 3 : 1;
    } else {
        advanceEdge = 3;
    }

    // The start: open, gently sloped grass in the strip the player starts from.
    const angle heading = startHeading(advanceEdge == 1);
    bool found = false;
    // bestSlope keeps its maximum until some grass is measured, which lets the message below tell
    // no grass from steep grass.
    fixed bestX = 0, bestZ = 0, bestSlope = 0x7FFFFFFF;
    for (int32_t tries = 0; tries < kStartSearchTries; ++tries) {
        fixed x = 0, z = 0;
        drawStartPlace(advanceEdge == 1, x, z);
        if (tries == 0) {
            // Without any grass in the strip the first place drawn is taken.
            bestX = x;
            bestZ = z;
        }
        if (map->pictureAt(x, z) != groundBase + kGroundGrass) continue;
        fixed slope = startSlope(map.get(), x, z);
        if (slope > -kStartSlopeLimit && slope < kStartSlopeLimit) {
            bestX = x;
            bestZ = z;
            found = true;
            break;
        }
        // Rises and falls have opposite signs, so the sign goes before comparing which rejected
        // point is flattest.
        if (slope < 0) slope = -slope;
        if (slope < bestSlope) {
            bestSlope = slope;
            bestX = x;
            bestZ = z;
        }
    }
    if (!found)
        std::fprintf(stderr,
                     "korvane: no flat grass found in the start strip after %d tries; starting on the %s\n",
                     kStartSearchTries,
                     bestSlope == 0x7FFFFFFF ? "first place drawn (no grass at all)" : "flattest grass seen");
    view3d->setPosition(bestX, 0, bestZ);
    view3d->setHeading(heading);

    view3d->focalLength = focalLength;
    insertByDepth(view3d.get());
    setPosition(view3d->m_x, view3d->m_y, view3d->m_z);
    useBattlefieldProjection(this);

    // A saved place replaces the position only, and enemiesLeft keeps its value. A fresh mission
    // counts anew: front 2 at difficulty 1 gives 5 + 3 + 5 = 13.
    if (getEntry(SaveEntry::PlayerX) != 0) {
        view3d->setPosition(toFixed(getEntry(SaveEntry::PlayerX)), 0, toFixed(getEntry(SaveEntry::PlayerZ)));
    } else {
        int32_t distance = 5 - front;
        if (distance < 0) distance = -distance;
        enemiesLeft = 5 * difficulty + distance + 5;
    }
    saveData.missionSetUp(); // saves take this mission's place from now on
    layoutHints();
    releaseSpareTextures(prefix);
}

// lastEnemy stays set for applyStartRules(); missionEnemies holds each tank until
// dismantleVehicles().
void App::spawnEnemy() {
    int32_t type = side == 2 ? (battleColumn < 6 ? 1 : 3) : 2;
    lastEnemy = createTank(type, 2);
    if (!lastEnemy) return;
    missionEnemies.push_back(lastEnemy);
    lastEnemy->target = player;
    lastEnemy->respawn();
    insertByDepth(lastEnemy.get());
    world->addBody(lastEnemy.get());
    lastEnemy->settle();
}

// Lines light up by comparing current values with the numbers last shown, so the comparisons must
// come before the setNumber() calls at the end.
void App::updateHud() {
    if (!player || !hud) return;
    bool attention = panelOpen != 0;
    const bool supplying = truck && truck->supplies > 0;
    auto light = [&](Vtext* line, bool on) {
        if (on) {
            line->setOpacity(0x8000);
            attention = true;
        } else {
            fadeHudLine(line);
        }
    };
    // Fuel is fixed point with 15 fraction bits, so 0x28000 is 5 units.
    light(fuelLine.get(), player->fuel <= 0x28000 || supplying);
    bool roundsOn = supplying || (player->rounds <= 5 && player->rounds != roundsLine->getNumber());
    if (roundsOn && player->rounds < 0) player->rounds = 0;
    light(roundsLine.get(), roundsOn);
    auto armour = [&] {
        // Damage 46 shows as 4 and damage 60 as 0.
        int32_t a = 50 - player->damage;
        return a < 0 ? 0 : a > 99 ? 99 : a;
    };
    light(armorLine.get(), supplying || (armour() < 5 && armour() != armorLine->getNumber()));
    light(enemyLine.get(), enemiesLeft != enemyLine->getNumber());

    // The steady panel stays up while driving; what lights up stays as above.
    const bool keep = assistOverlay.keepsPanel(*this);
    if (!hud->hasParent()) {
        if (!attention && !keep) return;
        insertByDepth(hud.get());
    }
    // Supplying has lit the lines above, so the early return cannot skip this. One supply buys
    // half a unit of fuel while below 40 units, two rounds up to at most 99, and one point of
    // damage down to 20, which shows as armour 30.
    if (supplying && truck->timer > 6553) {
        truck->timer = 0;
        truck->supplies -= 1;
        if (player->fuel < 0x140000) player->fuel += 0x4000;
        if (player->rounds <= 97) player->rounds += 2;
        if (player->damage > 20) player->damage -= 1;
    }
    enemyLine->setNumber(enemiesLeft < 0 ? 0 : enemiesLeft);
    armorLine->setNumber(armour());
    fuelLine->setNumber(player->fuel < 0 ? 0 : player->fuel >> 15);
    roundsLine->setNumber(player->rounds < 0 ? 0 : player->rounds);
    // The panel goes away only on a frame with a command, so it stays up while the player does
    // nothing.
    if (!attention && !keep && player->command != 0) hud->detach();
}

// 1 is a win, -1 a loss, and 0 lets the mission go on. The win is tested first, so it counts even
// when the fuel is gone too.
int32_t App::outcome() {
    if (!player) return 0;
    bool alive = player->hasParent();
    if (enemiesLeft == 0 && alive) return 1;
    if (!alive || player->fuel == 0) return -1;
    return 0;
}

// A loss moves the front the other way: side 2 losing compares false with true and lowers it, side
// 1 losing raises it.
void App::endMission(bool won) {
    // The Allied and Soviet sides push the front down by winning, the German side up.
    if (won != (side == 2))
        front -= 1;
    else
        front += 1;
    saveGame();
}

// A tap arrives as kFire with tapX or tapY set. The hint bar gets it first, then the screen is cut
// into thirds, top before sides: on 240 by 320, (30, 50) is up, (30, 200) left, (200, 200) right,
// and the middle stays fire.
int32_t App::translateKey(int32_t key, Vmenu* bar) {
    if (key == kFire && (tapX != 0 || tapY != 0)) {
        int32_t x = tapX, y = tapY;
        if (bar->hitTest(x, y)) return bar->handleKey(kFire, x, y);
        if (largeScreen && panelOpen && x > bar->m_left - 32) return key;
        closePanel();
        if (y < m_height / 3) return kUp;
        if (x < m_width / 3) return kLeft;
        if (x > 2 * (m_width / 3)) return kRight;
        if (y > 2 * (m_height / 3)) return kDown;
        return kFire;
    }
    if (panelOpen) return bar->handleKey(key, 0, 0);
    return key;
}

void App::actOnKey(int32_t key, bool& cameraSync, bool& missionOver) {
    switch (key) {
    case kSoft:
    case kBack:
    case kDigit0:
        // The first press opens the panel, the next one leads to the main menu. A nonzero answer
        // means a new game was begun, which ends the running mission.
        if (panelOpen) {
            Vmenu* bar = hintBar();
            bar->detach();
            hud->detach();
            assistOverlay.endMission(); // the menu shows over the bare frame
            if (mainMenu()) missionOver = true;
            closePanel();
        } else {
            panelOpen = 1;
            layoutHints();
        }
        break;
    case kDigit2:
        if (player->speed >= kMaxSpeed && !player->aimMode) closePanel();
        break;
    case kDigit3: {
        const bool wasAiming = player->aimMode != 0;
        player->aimMode = 0;
        if (view3dShown()) {
            removeChild(view3d.get());
            insertByDepth(map.get());
            useMapProjection(this);
            centerMap();
        } else {
            showView3d();
            cameraSync = true;
        }
        closePanel();
        // Leaving aim mode here must also bring up the driving hints.
        if (wasAiming) layoutHints();
        break;
    }
    case kDigit9:
        playSound("stinger5");
        if (!view3dShown()) showView3d();
        player->aimMode = player->aimMode ? 0 : 1;
        if (player->aimMode) player->speed = 0;
        panelOpen = 0;
        layoutHints();
        cameraSync = true;
        break;
    default:
        break;
    }
}

// placePlayerAtStart() has to precede applyStartRules(), which measures from the player's position
// and heading. Difficulty 0 spawns one enemy here, difficulty 2 three.
void App::playMission() {
    setupMission();
    placePlayerAtStart();
    for (int32_t i = 0; i <= difficulty; ++i) spawnEnemy();
    if (getEntry(SaveEntry::PlayerX) == 0) applyStartRules();
    addTruck();

    wipeColumns();
    // A finished mission is never resumed: its place is cleared even when the
    // program quits during the play-out, before the save on the way out.
    if (playMissionFrames()) leaveFinishedMission();
    dismantleVehicles();
}

void App::placePlayerAtStart() {
    if (player->turret) player->turret->m_yaw = 0;
    if (player->gun) player->gun->m_pitch = 0;
    player->setPosition(view3d->m_x, 0, view3d->m_z);
    player->m_yaw = view3d->m_yaw;
    player->aimMode = 0;
    player->settle();
    world->addBody(player.get());
    placeCamera();
    insertByDepth(player.get());
}

void App::applyStartRules() {
    if (player->damage > kFreshDamage) player->damage = kFreshDamage;
    if (player->rounds < kFreshRounds) player->rounds = kFreshRounds;
    if (player->fuel < toFixed(kFreshFuel)) player->fuel = toFixed(kFreshFuel);
    if (lastEnemy) {
        angle a = player->m_yaw + randomTurn(kThirtyDegrees);
        // Sixty units out along heading a: with a at 0 the enemy stands at the player's x and at z
        // - 60.
        lastEnemy->setPosition(player->m_x + 60 * fsin(a), 0, player->m_z - 60 * fcos(a));
    }
}

void App::addTruck() {
    truck = createTruck(this);
    if (truck) {
        truck->target = player;
        truck->damage = -1;
        world->addBody(truck.get());
    }
}

Vmenu* App::hintBar() {
    return player->aimMode ? aimHints.get() : driveHints.get();
}

// Returns true when the mission is over, by its outcome or by a new game from the menu, and false
// when the program stops first.
bool App::playMissionFrames() {
    int32_t idle = 0;
    bool missionOver = false;
    bool cameraSync = true;
    while (isRunning()) {
        onResize();
        int32_t key = nextKey();
        Vmenu* bar = hintBar();
        if (key != 0) {
            idle = 0;
        } else {
            idle += m_frameTime;
            key = heldKeyCommand(idle, bar);
        }
        player->panelOpen = panelOpen;
        player->command = static_cast<uint8_t>(key);
        // Empties the key queue within the frame, so the last key handled becomes the command. The
        // bar is fetched again each time because a key may have switched aim mode.
        while (key != 0) {
            key = translateKey(key, bar);
            actOnKey(key, cameraSync, missionOver);
            player->command = static_cast<uint8_t>(key);
            bar = hintBar();
            key = nextKey();
            if (key != 0) idle = 0;
        }
        if (missionOver) return true;

        world->step(m_frameTime);
        updateHud();
        drawMissionFrame(cameraSync);

        int32_t result = outcome();
        if (result != 0) {
            assistOverlay.startPlayOut(*this, result);
            playOutMission();
            if (result > 0) playSound("music3");
            endMission(result > 0);
            return true;
        }
    }
    return false;
}

// Stands in for key repeat when no key event came. The result still passes through translateKey()
// and actOnKey(): a held tap comes back as kFire and becomes a direction again, while holding up
// for over a second in aim mode yields kDigit9, which switches aiming off.
int32_t App::heldKeyCommand(int32_t idle, Vmenu* bar) {
    if (idle <= 500) return 0;
    const bool backToDrive = idle > 1000 && player->aimMode && (isKeyDown(kUp) || isKeyDown(kDigit2));
    if (panelOpen) {
        if (!isKeyDown(kFire)) return 0;
        Ref<Vsprite> leaf = bar->currentLeaf();
        int32_t tag = leaf ? leaf->m_tag : 0;
        return tag == kDigit2 || tag == kDigit4 || tag == kDigit6 || tag == kDigit8 ? kFire : 0;
    }
    const bool tapped = tapX != 0 || tapY != 0;
    if (tapped && isKeyDown(kFire)) return kFire;
    return backToDrive ? kDigit9 : 0;
}

void App::drawMissionFrame(bool& cameraSync) {
    if (mapShown()) {
        const Vsprite* t = player->turret ? player->turret.get() : player.get();
        if (t->m_left < 1 || t->m_right > m_width || t->m_top < 1 || t->m_bottom > m_height) scrollMap();
        view3d->setHeading(player->m_yaw);
        assistOverlay.beforeFrame(*this);
        flushAndWait();
    } else if (needsCameraSync() || cameraSync) {
        placeCamera();
        assistOverlay.beforeFrame(*this);
        wipeColumns();
        // Cleared only when the 3D view is drawn, so a request still pending while the map is up
        // waits for it.
        cameraSync = false;
    } else {
        assistOverlay.beforeFrame(*this);
        flushAndWait();
    }
}

// Keys are not read and the outcome is not asked again, so the result stands. With 64 ms frames
// the loop runs 32 times.
void App::playOutMission() {
    driveHints->detach();
    aimHints->detach();
    int32_t played = 0;
    while (isRunning() && played <= 1999) {
        world->step(m_frameTime);
        assistOverlay.duringPlayOut(*this, played);
        flushAndWait();
        played += m_frameTime;
    }
    fadeOut(2000);
}

void App::leaveFinishedMission() {
    assistOverlay.endMission();
    player->aimMode = 0;
    player->speed = 0;
    player->m_x = 0;
    // With this entry at 0 the next setupMission() keeps its newly drawn start place instead of
    // resuming.
    setEntry(SaveEntry::PlayerX, 0);
    if (mapShown()) showView3d();
    while (isRunning() && briefing(0)) {
    }
}

// Also reached when the program quits in mid-mission. The player is left out, since the same tank
// goes on to the next mission.
void App::dismantleVehicles() {
    assistOverlay.endMission();
    for (Ref<Tank>& enemy : missionEnemies)
        if (enemy) enemy->destroyTree();
    missionEnemies.clear();
    if (truck) truck->destroyTree();
    truck = nullptr;
}
