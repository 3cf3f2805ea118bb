#pragma once
#include <cstdint>

#include "game/Battlefield.h"
#include "math/Fixed.h"
#include "media/Vilib.h"
#include "render3d/VpolyTerrain.h"
#include "render3d/Vterrain.h"
#include "runtime/Ref.h"
#include "scene/Viewport.h"
#include "scene/Vphysics.h"
#include "scene/Vsprite.h"

class Tank;

// What the tanks, trucks, shells and flashes need of the application: its frame
// (the root viewport: pixel store with depth bytes, held keys, what is on screen),
// the image library, the physics world, the node the mission's objects are added
// to, the player's tank, and a way to redraw the view. The application implements
// it and outlives every object that points at it, so objects keep a plain pointer.
class GameWorld {
public:
    virtual ~GameWorld() = default;

    // The root viewport whose store the frame is drawn into.
    virtual Viewport* frame() = 0;
    virtual Vilib* library() = 0;
    virtual Vphysics* physics() = 0;
    // The node tanks, shells, tracers and flashes are inserted into (the 3D view).
    virtual Vsprite* scene() = 0;
    // The player's tank; null before it exists.
    virtual Tank* playerTank() = 0;
    // Lays out and redraws the dirty parts of the view.
    virtual void flushView() = 0;
};

// Mission state the vehicles read and change; the mission set-up assigns them.
// Enemy tanks still to destroy in this mission.
extern int32_t enemiesLeft;
// 0, or 9 for the second ground texture set: ground class + groundBase is the
// picture number pictureAt answers, so water is groundBase + 0.
extern int32_t groundBase;
// The battlefield edge the enemies come from: 0 z < 0, 1 x >= 512.0, 2 z >= 512.0,
// 3 x < 0. Enemy waypoints may lie beyond this edge only.
extern int32_t advanceEdge;
// The 3D view of the battlefield: its heading is the camera heading and its map the ground.
extern Ref<Vterrain> battlefield;

// The battlefield covers 0 <= x, z < 512.0 (the ground map's kBattlefieldUnits).
inline constexpr fixed kBattlefieldSize = kBattlefieldUnits << 15;
// Whether (x, z) lies on the battlefield.
inline bool onBattlefield(fixed x, fixed z) {
    return x >= 0 && x < kBattlefieldSize && z >= 0 && z < kBattlefieldSize;
}
// The position of a body that is out of the world.
inline constexpr fixed kFarAway = 0x7FFFFFFF;

// The ground of the battlefield view, or null without one.
VpolyTerrain* battlefieldMap();
// Ground height at (x, z); 0 without a ground.
fixed groundHeightAt(fixed x, fixed z);
// Whether the ground class at (x, z) is water; false without a ground.
bool isWaterAt(fixed x, fixed z);
