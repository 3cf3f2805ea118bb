/*
 * Builds a vehicle from its type's table entry: parts first, then the common physics values and a
 * spot at the origin, and the matrices last, when the parts they serve exist.
 */
#include "game/TankFactory.h"

#include "runtime/SavedState.h"

namespace {

void placeNew(Tank* tank, int32_t id) {
    tank->m_radius = kTankRadius;
    tank->m_gravity = kGravity;
    tank->maxDamage = id;
    tank->placeAt(0, 0, 0);
}

} // namespace

Ref<Tank> createTank(GameWorld* world, int32_t type, int32_t id) {
    const TankType& kind = type == 1 ? kShermanType : (type == 2 ? kTigerType : kT34Type);
    Ref<Tank> tank(new Tank(world));
    tank->muzzleLength = kind.muzzleLength;
    tank->gunPivot = kind.gunPivot;
    tank->muzzleHeight = kind.muzzleHeight;
    tank->collided = 0;
    for (const char* part : kind.parts) {
        if (part) tank->addPart(part, kind.scale);
    }
    placeNew(tank.get(), id);
    // The id is both the damage limit and the mark of the player, so 50 alone starts part-damaged.
    if (id == kPlayerMaxDamage) tank->damage = kFreshDamage;
    tank->rebuildMatrices();
    return tank;
}

Ref<Truck> createTruck(GameWorld* world) {
    Ref<Truck> truck(new Truck(world));
    truck->addPart(kTruckType.parts[0], kTruckType.scale);
    placeNew(truck.get(), 1);
    // -1 is the away state: the first update makes the truck wait instead of driving.
    truck->damage = -1;
    truck->rebuildMatrices();
    return truck;
}
