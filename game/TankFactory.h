#pragma once
#include <cstdint>

#include "game/GameWorld.h"
#include "game/Tank.h"
#include "game/Truck.h"
#include "runtime/Ref.h"

// The application's createTank until the application object exists (it calls
// this): a new tank of `type` (1 Sherman, 2 Tiger, 3 and any other value T-34)
// built from the loaded models, with `id` as its maxDamage (50 for the player,
// who starts with damage 40; 2 for the enemies). It stands at (0, 0, 0), in
// neither the scene nor the physics world.
Ref<Tank> createTank(GameWorld* world, int32_t type, int32_t id);

// The mission's supply truck: the part "atruck", maxDamage 1, away (damage -1)
// until its first respawn. Not in the scene nor the physics world.
Ref<Truck> createTruck(GameWorld* world);
