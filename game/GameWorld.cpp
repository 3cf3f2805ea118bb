/*
 * Holds the mission globals and answers ground queries through battlefieldMap, so that without a
 * ground map the height is 0 and nothing is water.
 */
#include "game/GameWorld.h"

int32_t enemiesLeft = 0;
int32_t groundBase = 0;
int32_t advanceEdge = 0;
Ref<Vterrain> battlefield;

VpolyTerrain* battlefieldMap() {
    return battlefield ? battlefield->map.get() : nullptr;
}

fixed groundHeightAt(fixed x, fixed z) {
    VpolyTerrain* map = battlefieldMap();
    return map ? heightAt(map, x, z) : 0;
}

bool isWaterAt(fixed x, fixed z) {
    VpolyTerrain* map = battlefieldMap();
    return map && map->pictureAt(x, z) == groundBase;
}
