#pragma once
// A small battlefield of its own for the gameplay tests and benchmarks: the
// placeholder models and pictures of the data folder, a ground map built here,
// a 3D view on a headless display as the frame and the scene, the terrain view
// as the battlefield, a physics world and the virtual clock. Header-only, so
// that the benchmarks can use it too.
#include <cstdint>
#include <vector>

#include "game/Battlefield.h"
#include "game/GameWorld.h"
#include "game/Pools.h"
#include "game/Shell.h"
#include "game/Tank.h"
#include "game/TankFactory.h"
#include "game/Truck.h"
#include "math/Random.h"
#include "math/SineTable.h"
#include "media/ModelPackage.h"
#include "render3d/V3dView.h"
#include "render3d/VpolyTerrain.h"
#include "render3d/Vterrain.h"
#include "runtime/Clock.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "shell/core/HeadlessDisplay.h"

namespace gametest {

inline constexpr fixed kUnit = 0x8000;
inline constexpr int32_t kGrass = 0x003000; // ground class 2, height byte 0x30 (6.0)
inline constexpr int32_t kWater = 0x000020; // ground class 0, height byte 0x20 (4.0)
inline constexpr fixed kGrassHeight = 0x30 << 12;

class GameWorldFixture : public GameWorld {
public:
    // Grass everywhere, with a strip of water from x = waterFrom to waterTo (world
    // units, whole rows) when waterTo > waterFrom. Enemies come from the east.
    explicit GameWorldFixture(int32_t waterFrom = 0, int32_t waterTo = 0, int32_t width = 240,
                              int32_t height = 320, uint32_t startTick = 100000) {
        useVirtualClock(startTick);
        initRuntime();
        resetRandom();
        setProgramFolder(KORVANE_DATA_DIR);
        display = new HeadlessDisplay;
        lib = new Vilib(Ref<Vdisplay>(display.get()), String::fromCString("app"));
        loadModels(String::fromCString("p3d"), lib);
        releaseSpareTextures(nullptr, lib.get());

        map = new VpolyTerrain;
        map->initMap(kBattlefieldUnits, kBattlefieldUnits, kBattlefieldEdgeCapacity, kBattlefieldColours);
        int32_t grass = map->addValue(kGrass);
        map->addLine(0, 0, 0, 512 * kUnit, grass, 0);
        if (waterTo > waterFrom) {
            int32_t water = map->addValue(kWater);
            map->addLine(waterFrom * kUnit, 0, waterFrom * kUnit, 512 * kUnit, water, grass);
            map->addLine(waterTo * kUnit, 0, waterTo * kUnit, 512 * kUnit, grass, water);
        }
        map->closeEdges();
        dressBattlefield(map.get(), lib.get(), groundBase);

        view = new V3dView;
        view->setShell(display.get());
        view->setSize(width, height);
        useBattlefieldProjection(view.get());
        terrain = new Vterrain(width, height);
        setUpTerrainView(terrain.get(), map, lib, view->focalLength);
        view->insertByDepth(terrain.get());
        world = new Vphysics;

        battlefield = terrain;
        groundBase = 0;
        advanceEdge = 1;
        enemiesLeft = 5;
    }

    ~GameWorldFixture() override {
        for (const Ref<Tank>& t : m_vehicles) t->destroyTree();
        world->destroyBodies();
        view->destroyTree();
        releasePools();
        battlefield = nullptr;
        m_vehicles.clear();
        initRuntime();
        useRealClock();
    }

    Viewport* frame() override { return view.get(); }
    Vilib* library() override { return lib.get(); }
    Vphysics* physics() override { return world.get(); }
    Vsprite* scene() override { return view.get(); }
    Tank* playerTank() override { return playerRef.get(); }
    void flushView() override {
        ++viewFlushes;
        view->flush();
    }

    // Puts a vehicle on the ground at (x, z) in whole units facing `heading`, in the
    // scene and the physics world, settled.
    void place(Tank* tank, int32_t x, int32_t z, angle heading) {
        tank->m_yaw = heading;
        fixed fx = x * kUnit, fz = z * kUnit;
        fixed y = heightAt(map.get(), fx, fz);
        tank->setPosition(fx, y, fz);
        tank->setPos(fx, y, fz);
        view->insertByDepth(tank);
        world->addBody(tank);
        tank->settle();
        m_vehicles.push_back(tank);
    }

    // The player's tank (a Sherman) at (x, z).
    Tank* addPlayer(int32_t x, int32_t z, angle heading) {
        playerRef = createTank(this, 1, 50);
        playerRef->rounds = 20;
        playerRef->fuel = 0xA0000;
        place(playerRef.get(), x, z, heading);
        return playerRef.get();
    }

    // An enemy Tiger at (x, z), attacking the player.
    Ref<Tank> addEnemy(int32_t x, int32_t z, angle heading) {
        Ref<Tank> enemy = createTank(this, 2, 2);
        enemy->target = playerRef;
        enemy->timer = 10000;
        enemy->engageRange = 1092200;
        place(enemy.get(), x, z, heading);
        return enemy;
    }

    // The truck at (x, z), driving (not away).
    Ref<Truck> addTruck(int32_t x, int32_t z, angle heading) {
        Ref<Truck> truck = createTruck(this);
        truck->target = playerRef;
        truck->damage = 0;
        place(truck.get(), x, z, heading);
        return truck;
    }

    // The camera behind the player: the terrain view with the player's heading,
    // the 3D view at the same place with the opposite heading.
    void placeCamera() {
        if (!playerRef) return;
        angle a = playerRef->m_yaw;
        terrain->setHeading(a);
        const CameraPlace camera = chaseCamera(playerRef->m_x, playerRef->m_y, playerRef->m_z, a);
        terrain->setPosition(camera.x, camera.y, camera.z);
        view->setPosition(camera.x, camera.y, camera.z);
        view->m_yaw = -a;
    }

    // One frame: the player's command, the physics step, the camera, and (when
    // `draw`) the redraw that gives every node its place on screen.
    void frameStep(int32_t ms, int32_t command = 0, bool draw = true) {
        if (playerRef) playerRef->command = static_cast<uint8_t>(command);
        advanceVirtualClock(static_cast<uint32_t>(ms));
        world->step(ms);
        if (playerRef) playerRef->command = 0;
        placeCamera();
        if (draw) view->flush();
    }

    // How many times the display was asked for `wave`.
    int32_t waveCount(const char* wave) {
        int32_t n = 0;
        for (const std::string& w : display->waves()) n += w == wave;
        return n;
    }

    bool inWorld(Vphob* body) { return world->findBody(body); }

    Ref<HeadlessDisplay> display;
    Ref<Vilib> lib;
    Ref<VpolyTerrain> map;
    Ref<V3dView> view;
    Ref<Vterrain> terrain;
    Ref<Vphysics> world;
    Ref<Tank> playerRef;
    int32_t viewFlushes = 0;

private:
    std::vector<Ref<Tank>> m_vehicles; // dismantled at the end: their parts point back at them
};

} // namespace gametest
