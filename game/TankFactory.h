#pragma once
#include <cstdint>

#include "game/GameWorld.h"
#include "game/Tank.h"
#include "game/Truck.h"
#include "math/Fixed.h"
#include "runtime/Ref.h"

// What a vehicle type is built from: the part models in the order turret, gun,
// body, tracks (null: none), each scaled by `scale` the first time any vehicle
// uses it, and where the shells leave the gun.
struct TankType {
    fixed scale;
    fixed muzzleLength;
    fixed muzzleHeight;
    fixed gunPivot;
    const char* parts[4];
};

inline constexpr TankType kShermanType = {
    750, -148889, 87000, 38250, {"turret_sh", "gun_sh", "body_sh", "tracks_sh"}};
inline constexpr TankType kTigerType = {
    649, -148889, 72688, 46079, {"Turret", "gun_ti", "Tiger_Tank", nullptr}};
inline constexpr TankType kT34Type = {561, -148889, 77418, 37587, {"Turret2", "Gun2", "T34_Tank", "TRACK2"}};
// The truck's one part takes the turret's place and is never turned; it has no gun.
inline constexpr TankType kTruckType = {586, 0, 0, 0, {"atruck", nullptr, nullptr, nullptr}};

// The application's createTank until the application object exists (it calls
// this): a new tank of `type` (1 Sherman, 2 Tiger, 3 and any other value T-34)
// built from the loaded models, with `id` as its maxDamage (50 for the player,
// who starts with damage 40; 2 for the enemies). It stands at (0, 0, 0), in
// neither the scene nor the physics world.
Ref<Tank> createTank(GameWorld* world, int32_t type, int32_t id);

// The mission's supply truck: the part "atruck", maxDamage 1, away (damage -1)
// until its first respawn. Not in the scene nor the physics world.
Ref<Truck> createTruck(GameWorld* world);
