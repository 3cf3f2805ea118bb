#pragma once
#include <cstdint>

#include "game/GameWorld.h"
#include "runtime/Ref.h"
#include "scene/Vphob.h"

class Tank;

// A shell in flight (picture 16 with a trail of tracer puffs) and then its
// explosion, pictures 16 to 28 at one per 4096 time units; a burst on dry ground
// digs a crater. Its margin m_radius 2730 is how other bodies know a shell; its
// tag is 1 for the player's shells and 0 for the enemies'.
class Shell : public Vphob {
public:
    Shell();
    ~Shell() override;

    // The ground test: below the ground the shell stops there and bursts ("miss").
    // Returns t.
    int32_t collideWorld(int32_t t) override;
    // A hit on a body other than its shooter, below the top of that body: the
    // shell goes back to the start of the substep, stops, bursts and reports
    // the hit to the body. Other shells pass by. Returns t.
    int32_t onCollide(Vphob* other, int32_t t) override;
    // In flight: one trail puff. Exploding: the animation, the crater, and back
    // into the pool after the last picture (false).
    bool update(int32_t t) override;

    // Stops the shell where it is and makes it the explosion's size.
    void burst();

    Ref<Tank> shooter;
    int32_t clock = 0;
    Ref<Shell> poolNext;
    int32_t hitGround = 0;
    GameWorld* app = nullptr;
};

// The largest scale a shell's picture is shown at on screens up to 320 pixels wide.
inline constexpr fixed kShellScaleCap = 0x8000;
// The scale of a burst.
inline constexpr fixed kBurstScale = 4096;
