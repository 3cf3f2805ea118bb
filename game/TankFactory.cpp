#include "game/TankFactory.h"

namespace {

struct TankType {
    fixed scale;
    fixed muzzleLength;
    fixed muzzleHeight;
    fixed gunPivot;
    const char* parts[4]; // turret, gun, body, tracks (null: none)
};

constexpr TankType kSherman = {750, -148889, 87000, 38250, {"turret_sh", "gun_sh", "body_sh", "tracks_sh"}};
constexpr TankType kTiger = {649, -148889, 72688, 46079, {"Turret", "gun_ti", "Tiger_Tank", nullptr}};
constexpr TankType kT34 = {561, -148889, 77418, 37587, {"Turret2", "Gun2", "T34_Tank", "TRACK2"}};

constexpr fixed kTruckScale = 586;

void placeNew(Tank* tank, int32_t id) {
    tank->m_radius = kTankRadius;
    tank->m_gravity = kGravity;
    tank->maxDamage = id;
    tank->setPosition(0, 0, 0);
    tank->setPos(0, 0, 0);
}

} // namespace

Ref<Tank> createTank(GameWorld* world, int32_t type, int32_t id) {
    const TankType& kind = type == 1 ? kSherman : (type == 2 ? kTiger : kT34);
    Ref<Tank> tank(new Tank(world));
    tank->muzzleLength = kind.muzzleLength;
    tank->gunPivot = kind.gunPivot;
    tank->muzzleHeight = kind.muzzleHeight;
    tank->collided = 0;
    for (const char* part : kind.parts) {
        if (part) tank->addPart(part, kind.scale);
    }
    placeNew(tank.get(), id);
    if (id == 50) tank->damage = 40;
    tank->rebuildMatrices();
    return tank;
}

Ref<Truck> createTruck(GameWorld* world) {
    Ref<Truck> truck(new Truck(world));
    truck->addPart("atruck", kTruckScale);
    placeNew(truck.get(), 1);
    truck->damage = -1;
    truck->rebuildMatrices();
    return truck;
}
