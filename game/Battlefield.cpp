/*
 * Prepares the battlefield in stages that lean on each other: the drawing fills the map's region
 * colours, dressing turns those into pictures and heights, and after that start places can be
 * judged and the terrain view can take its camera height from the ground. The remaining functions
 * aim the 3D view, either from behind a vehicle or straight down on the scrolled map.
 */
#include "game/Battlefield.h"

#include "math/Random.h"
#include "math/SineTable.h"
#include "ui/Vswf.h"

namespace {

// The centre ratio (fixed fraction of the height) of the battlefield's optical
// axis: on the terrain's horizon.
constexpr fixed kBattlefieldCentreRatio = 0x8000 / kHorizonFraction;

// One axis of the map's scrolling: the map's offset `offset` (pixels) and the
// camera's coordinate `position` move together so that the map, `span` pixels long
// at `scale` fixed pixels per unit, leaves no gap before its first edge and none
// after its last on a view `screen` pixels long.
void keepEdgesOn(int32_t& offset, fixed& position, int32_t span, int32_t screen, fixed scale) {
    if (offset > 0) {
        // Pixels become fixed units by shifting 15 bits for the fixed point and 15 more to cancel
        // the scale's own. At 2 pixels per unit (0x10000) a gap of 10 pixels moves the position by
        // 163840, which is 5 units.
        position += static_cast<fixed>((static_cast<int64_t>(offset) << 30) / scale);
        offset = 0;
    } else if (offset + span < screen) {
        position -= static_cast<fixed>((static_cast<int64_t>(screen - span - offset) << 30) / scale);
        offset = screen - span;
    }
}

} // namespace

int32_t groundClassOf(int32_t colour) {
    static constexpr int32_t kClassByChannels[8] = {5, 0, 2, 1, 4, 3, 6, 5}; // index: R G B as bits 2 1 0
    // Only whether a channel is zero counts, not its strength: 0x008000 gives index 2 and so class
    // 2, grass.
    const int32_t index =
        ((colour >> 16) & 0xFF ? 4 : 0) | ((colour >> 8) & 0xFF ? 2 : 0) | (colour & 0xFF ? 1 : 0);
    return kClassByChannels[index];
}

void drawStartPlace(bool west, fixed& x, fixed& z) {
    const int32_t r1 = rand15();
    const int32_t r2 = rand15();
    z = 0x148000 + static_cast<fixed>((static_cast<int64_t>(r1) * 0xD70001) >> 15);
    x = (west ? 0x148000 : 0x878000) + static_cast<fixed>((static_cast<int64_t>(r2) * 6553601) >> 15);
}

fixed startSlope(const VpolyTerrain* map, fixed x, fixed z) {
    return heightAt(map, x, z) - heightAt(map, x + 0x8000, z + 0x8000);
}

bool isStartPlace(VpolyTerrain* map, int32_t groundBase, fixed x, fixed z) {
    // Compares pictures, so the map must already be dressed with this same ground set.
    if (map->pictureAt(x, z) != groundBase + kGroundGrass) return false;
    const fixed slope = startSlope(map, x, z);
    return slope > -kStartSlopeLimit && slope < kStartSlopeLimit;
}

CameraPlace chaseCamera(fixed x, fixed y, fixed z, angle heading, fixed back, fixed height) {
    // Heading 0 faces smaller z, so the camera stands at z + back; a quarter turn, 0x2000, puts it
    // at x - back.
    return {x - fmul(back, fsin(heading)), y >= 0 ? height + y : height, z + fmul(back, fcos(heading))};
}

bool readBattlefieldDrawing(VpolyTerrain* map, const char* file, angle turn) {
    Ref<Vswf> reader(new Vswf());
    reader->render(map, file, kBattlefieldUnits, kBattlefieldUnits, kBattlefieldEdgeCapacity,
                   kBattlefieldColours, turn);
    return !reader->failed();
}

Ref<VpolyTerrain> loadBattlefieldMap() {
    Ref<VpolyTerrain> map(new VpolyTerrain());
    readBattlefieldDrawing(map.get());
    return map;
}

void dressBattlefield(VpolyTerrain* map, Vilib* library, int32_t groundBase) {
    // Must come before the loop and the heights, which both work from these colours.
    if (map->values.length > 1) map->values[0] = map->values[1];
    for (int32_t i = 0; i < map->valueCount && i < map->values.length; ++i)
        map->setRegionPicture(i, library, groundClassOf(map->values[i]) + groundBase);
    map->buildHeights();
    map->setDepth(0x7FFFFFFF);
}

void setUpTerrainView(Vterrain* view, const Ref<VpolyTerrain>& map, const Ref<Vilib>& library,
                      int32_t focalLength) {
    view->focalLength = focalLength;
    view->map = map;
    view->library = library;
    // The ground height is read here, so the map's heights must have been built before.
    view->m_y = heightAt(map.get(), 0, 0) + kTerrainCameraHeight;
    fitTerrainSky(view);
    view->setDepth(0x7FFFFFFF);
}

void fitTerrainSky(Vterrain* view) {
    view->setHorizon(view->m_height / kHorizonFraction);
    view->setSky(kSkyTopColour, kSkyHorizonColour);
}

void useBattlefieldProjection(V3dView* view) {
    view->setCentreRatio(kBattlefieldCentreRatio);
    view->farLimit = kBattlefieldFarLimit;
}

void useMapProjection(V3dView* view) {
    view->m_yaw = 0;
    view->tilt = -8192; // straight down
    view->setCentreRatio(0x4000);
    view->farLimit = 0x7FFFFFFF;
}

void scrollMapTo(V3dView* view, VpolyTerrain* map, fixed x, fixed z) {
    const fixed s = map->m_scale;
    if (s <= 0) return;
    int32_t ox = (view->centreX - fmul(x, s)) >> 15;
    int32_t oz = (view->centreY - fmul(z, s)) >> 15;
    const int32_t span = static_cast<int32_t>((static_cast<int64_t>(kBattlefieldUnits) * s) >> 15);
    // Clamping shifts x and z along with the offsets, so the camera set below still matches the
    // map as drawn.
    keepEdgesOn(ox, x, span, view->m_width, s);
    keepEdgesOn(oz, z, span, view->m_height, s);
    map->setOffsetPixels(ox, oz);
    view->m_x = x;
    view->m_z = z;
    // The height at which one unit covers s pixels: at s = 0x8000, one pixel per unit, the
    // quotient is 0x8000, so a focal length of 400 gives 400 units.
    view->m_y = (0x40000000 / s) * view->focalLength;
}
