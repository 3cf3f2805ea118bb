#pragma once
#include <cstdint>

#include "game/Tank.h"

// The supply truck: away for at least 10 s, then driving between waypoints around
// the player; the player tips it over by pushing it (its roll grows with the
// contact time), which stops it and makes it a depot of 10 supply units. The
// timer counts time units here (0x50000 is about 10 s); while supplies are left,
// the display update hands one unit over whenever the timer passes 6553 (0.2 s)
// and resets it, which also keeps a tipped truck from going away.
class Truck : public Tank {
public:
    explicit Truck(GameWorld* world = nullptr);
    ~Truck() override;

    // The player's pushing rolls the truck; past 20 degrees it is tipped. Then
    // the tank's collision response. Returns t.
    int32_t onCollide(Vphob* other, int32_t t) override;
    // Away, destroyed, driving and going away; false when it leaves the world for good.
    bool update(int32_t t) override;
    // A fresh truck at a waypoint around the player, with another waypoint to drive to.
    void respawn() override;

    // Leaves the scene for the far place; false when no enemy is left.
    bool goAway();

    uint8_t tipped = 0;
    int32_t supplies = -1;
};
