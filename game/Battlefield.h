#pragma once
// The battlefield: the ground map read from the drawing "layout" and dressed with
// the ground pictures, the terrain view that shows it in 3D, and the two ways the
// top-level 3D view looks at it (from behind the tank, or down on the map). The
// game sets it up here, and so do the preview, the benchmarks, the fuzz targets and
// the tests, so that they all see the ground the game plays on.
#include <cstdint>

#include "math/Fixed.h"
#include "media/Vilib.h"
#include "render3d/V3dView.h"
#include "render3d/VpolyTerrain.h"
#include "render3d/Vterrain.h"
#include "runtime/Ref.h"

// The ground map is this many world units on each side; beyond, the ground repeats.
// (kBattlefieldSize in game/GameWorld.h is the same length in fixed point.)
inline constexpr int32_t kBattlefieldUnits = 512;
// Edge records the map's store holds at first; it grows as the drawing needs.
inline constexpr int32_t kBattlefieldEdgeCapacity = 13007;
// Region colours the map's value table holds.
inline constexpr int32_t kBattlefieldColours = 64;
// The drawing the battlefield is read from, in the data folder.
inline constexpr const char* kBattlefieldDrawing = "layout";

// The sky: a gradient from the top colour at the top of the view to the horizon
// colour at the ground line, the horizon colour below it.
inline constexpr uint32_t kSkyTopColour = 0x005995;
inline constexpr uint32_t kSkyHorizonColour = 0x3399FF;
// The horizon lies this fraction of the way down the view (an eighth), in the
// terrain view and in the 3D view's projection alike, so that models stand on the ground.
inline constexpr int32_t kHorizonFraction = 8;
// The terrain view's camera height above the ground at the map's origin when the
// view is set up, which its sky gradient is sized for (about 5.8 units).
inline constexpr fixed kTerrainCameraHeight = 191135;
// The 3D view draws no model farther than this on the battlefield (197 units).
inline constexpr fixed kBattlefieldFarLimit = 0x628000;

// The ground class of a region colour 0x00RRGGBB: which of its channels are
// non-zero (0 water, 1 marsh, 2 grass, 3 heath, 4 field, 5 road: none or all
// three, 6 wheat). The region's picture is the ground set's first plus its class.
int32_t groundClassOf(int32_t colour);
inline constexpr int32_t kGroundGrass = 2;

// Where a tank starts a mission: a strip 200 units across (x) and 430 long (z), 41
// units in from the north and south edges, at x 41..241 (`west`, for a side that
// advances east) or at x 271..471. A start place is grass whose slope stays below a
// third either way.
inline constexpr fixed kStartSlopeLimit = 10920;
// One place drawn at random in the strip (two draws of rand15, z first).
void drawStartPlace(bool west, fixed& x, fixed& z);
// The slope a start place is judged by: the fall from (x, z) to one unit south-east.
fixed startSlope(const VpolyTerrain* map, fixed x, fixed z);
// Whether a tank may start at (x, z) of `map` dressed with the ground set at `groundBase`.
bool isStartPlace(VpolyTerrain* map, int32_t groundBase, fixed x, fixed z);
// The heading a tank starts with: east from the west strip, west from the east one.
inline constexpr angle startHeading(bool west) {
    return west ? 0x2000 : -0x2000;
}

// The chase camera: this far behind the vehicle it follows (20 units) and this high
// above it (11.7 units, above height 0 when the vehicle is below 0).
inline constexpr fixed kChaseCameraBack = 655320;
inline constexpr fixed kChaseCameraHeight = 382270;
struct CameraPlace {
    fixed x = 0, y = 0, z = 0;
};
// Where a camera `back` behind and `height` above a vehicle at (x, y, z) facing
// `heading` stands.
CameraPlace chaseCamera(fixed x, fixed y, fixed z, angle heading, fixed back = kChaseCameraBack,
                        fixed height = kChaseCameraHeight);

// Sizes `map` as the battlefield and reads the drawing `file` (under the program
// folder), turned by `turn`, into it. False when the drawing stopped on malformed
// data; a file that cannot be opened leaves the map empty (the background alone)
// and is not counted as malformed. Either is said on stderr.
bool readBattlefieldDrawing(VpolyTerrain* map, const char* file = kBattlefieldDrawing, angle turn = 0);
// A new ground map read from the battlefield drawing.
Ref<VpolyTerrain> loadBattlefieldMap();

// Readies a map read from the drawing for play: the background region takes the
// first region's colour, every region the picture of its ground class in the set
// starting at `groundBase` in `library` (null: no pictures), the heights are built
// from the colours, and the map sorts behind every other node. Called again (for
// another ground set) it builds the heights afresh.
void dressBattlefield(VpolyTerrain* map, Vilib* library, int32_t groundBase);

// Sets up the terrain view `view` (already sized) to show `map` with the pictures
// of `library` through a lens of `focalLength`: its horizon, its camera above the
// map's origin and the sky for that camera, behind every other node.
void setUpTerrainView(Vterrain* view, const Ref<VpolyTerrain>& map, const Ref<Vilib>& library,
                      int32_t focalLength);
// The horizon row and the sky of the terrain view for its current size and camera
// height; after every size change.
void fitTerrainSky(Vterrain* view);

// The 3D view's projection over the battlefield: the optical axis on the
// terrain's horizon, models drawn out to the far limit. The tilt is the caller's.
void useBattlefieldProjection(V3dView* view);
// The 3D view's projection looking straight down on the top-down map: no turn,
// the optical axis at mid-height, no far limit.
void useMapProjection(V3dView* view);
// Scrolls the top-down map `map` (drawn at its scale, above zero) in `view` to put
// (x, z) at the view's optical centre, except that the map never leaves a gap at a
// view edge: there (x, z) stands off the centre. Places the view's camera above
// the map to match. Nothing happens at a scale of zero or below.
void scrollMapTo(V3dView* view, VpolyTerrain* map, fixed x, fixed z);
