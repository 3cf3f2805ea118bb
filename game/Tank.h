#pragma once
#include <cstdint>

#include "game/GameWorld.h"
#include "math/Fixed.h"
#include "math/Vector.h"
#include "math/Vmat.h"
#include "runtime/Ref.h"
#include "scene/Vphob.h"
#include "scene/Vsprite.h"

// What a tank does in one step, as the player's keys or an enemy's logic decide it.
struct TankControls {
    // The milliseconds the turning, driving and aiming act for: the step's, at most
    // 125; doubled while a key is held, shortened to finish a turn exactly.
    int32_t ms = 0;
    bool left = false, right = false, up = false, down = false;
    bool aim = false;   // left and right turn the turret, up and down move the gun
    bool shoot = false; // fire at the end of the step
};

// A tank: the player's (no target) or an enemy (its target is the player). A
// physics body with a turret, a gun and plain body parts as children. Each step
// the update reads the player's command and held keys, or runs the enemy's
// driving and gunnery, then turns, drives, aims and fires; settle fits the body
// to the ground afterwards.
//
// Units: positions and speeds fixed, angles 1/32768 turn, forward (sin h, -cos h);
// update times t are milliseconds x 32.
class Tank : public Vphob {
public:
    // An empty tank (no parts) of the given world; createTank builds the real ones.
    explicit Tank(GameWorld* world = nullptr);
    ~Tank() override;

    // Adds a child showing the loaded model `name`, which is scaled by `scale` the
    // first time any tank uses it, placed at the model's origin. The first part
    // becomes the turret, the second the gun. A name without a model adds nothing.
    virtual void addPart(const char* name, fixed scale);
    // Whether driving along heading h runs into water, a steep bank or a high
    // ground step 7.0 ahead (the slope tests only while the tank is visible).
    virtual bool isBlocked(angle h);
    // A new engage range (33.3 .. 66.7) and a waypoint around the player: up to
    // 100 tries in the camera's direction, `spread` either side for the first
    // and 16380 after, 192 ahead (66 for wide turns); a try is taken when it is
    // not water, inside the battlefield but for the advance edge, and the way
    // from the tank toward it is not water. The last try stays when none is taken.
    virtual void chooseWaypoint(angle spread);
    // Puts an enemy back on the battlefield at a new waypoint; a place outside
    // the battlefield leaves it one hit from destruction.
    virtual void respawn();

    // Shell hits (damage, a hop, a turn) and pushes between vehicles; returns t.
    int32_t onCollide(Vphob* other, int32_t t) override;
    // Fits the body to the ground under its four corners and rebuilds the part matrices.
    void settle() override;
    // One step of the tank's logic; false once it leaves the physics world.
    bool update(int32_t t) override;

    // Where a shell leaves the gun: the muzzle's world position in (x, y, z), and
    // the gun's direction scaled to muzzleLength (a shell leaves at 20 times it).
    // The vector is the tank's own scratch, valid until the next call or shot.
    const Vector* muzzle(fixed& x, fixed& y, fixed& z);
    // Fires a shell from the muzzle with its flash.
    void fire();
    // The player's tank always; an enemy when its turret centre is on screen and
    // not covered by anything more than about 2.0 nearer (the frame's depth bytes).
    bool isVisible();
    // Rebuilds the body, turret and gun matrices from the angles.
    void rebuildMatrices();
    // Moves the tank (node and integration position) to the far place out of the
    // world and stops it there; detaching it from the scene is the caller's part.
    void moveAway();

    uint8_t aimMode = 0;
    int32_t damage = 0;
    int32_t maxDamage = 0;
    Ref<Tank> target;
    fixed engageRange = 0;
    fixed fuel = 0;
    fixed waypointX = 0, waypointZ = 0;
    Ref<Vsprite> gun;
    fixed muzzleLength = 0;
    fixed gunPivot = 0;
    fixed muzzleHeight = 0;
    int32_t holdTime = 0;
    uint8_t command = 0;
    uint8_t panelOpen = 0;
    uint8_t collided = 0;
    int32_t rounds = 0;
    int32_t timer = 0;
    Ref<Vsprite> turret;
    fixed speed = 0;
    GameWorld* app = nullptr;

protected:
    // Whether an enemy takes part in a step.
    enum class Presence {
        Present, // on the battlefield: it drives this step
        Waiting, // out of the world until its wait is over
        Gone,    // destroyed with no enemies left: it leaves the physics world
    };
    // The distance from this tank to another and the direction toward it.
    struct Bearing {
        fixed distance = 0;
        angle direction = 0;
    };
    // How an attacking enemy means to move: the heading error it turns to reduce,
    // and whether it brakes, aims its turret, or has its line of sight obstructed.
    struct AttackIntent {
        angle error = 0;
        bool braking = false;
        bool aiming = false;
        bool obstructed = false;
    };

    // The player's tank: the command of this frame, or the held keys without one,
    // as the controls of a step of `ms` milliseconds.
    TankControls playerControls(int32_t ms);
    // The player's held keys (no command this frame): turning, and driving or
    // aiming; a key held over half a second doubles the step's milliseconds.
    void heldKeyControls(TankControls& controls);
    // An enemy's destruction, fall and wait before it comes back: plays "stinger"
    // and counts the kill, takes the tank out of the world to wait 1 to 5 s, then
    // respawns it (with 2 or fewer enemies left only outside the battlefield).
    Presence enemyPresence();
    // An enemy on the battlefield: keeping up with the player, roaming toward its
    // waypoint or attacking, and the gunnery, as the controls of a step.
    TankControls enemyControls(int32_t ms);
    // The direction and distance from this tank to `other`.
    Bearing bearingTo(Tank* other);
    // An enemy off screen, beyond 192.0 from a player at rest (33.3 from a moving
    // one) and behind the player's view (within a quarter turn of it).
    bool fallenBehind(const Bearing& toPlayer);
    // An attacking enemy's intent: it engages within its engage range or when
    // blocked, unless the line of sight is obstructed; engaging it brakes while it
    // rolls forward and aims its turret once stopped; otherwise it heads for the player.
    AttackIntent attackIntent(const Bearing& toPlayer, bool blocked);
    // The ground halfway to the player rises above the pair's mean height by more
    // than about 0.67, or this tank's pitch or roll is steeper than 20 degrees.
    bool lineOfSightObstructed();
    // An aiming enemy at rest lifts or lowers its gun toward the ballistic elevation
    // for `distance`; on target, after 5 s it fires (inside the gun's limits) and
    // picks a new waypoint.
    void aimGun(fixed distance, TankControls& controls);
    // Turns, drives, aims, decays and sets the velocity from the controls of this step.
    void applyControls(const TankControls& controls);
    // The gun's elevation in the world: asin of the gun direction's vertical part.
    angle gunWorldElevation();

    // Scratch of settle, fire and the aiming, made once.
    Ref<Vector> m_probe;
    Ref<Vector> m_muzzle;
    Ref<Vector> m_height;
    Ref<Vmat> m_aimMatrix;
    int32_t m_partsAdded = 0;
};

// Tank constants shared with the truck and the tests.
inline constexpr fixed kTankRadius = 109220;    // swept-box margin and vertical reach, about 3.33
inline constexpr fixed kOutsideRadius = 136525; // the margin of an enemy come back outside, about 4.17
inline constexpr fixed kShellRadius = 2730;     // the margin that marks a shell
inline constexpr int32_t kMuzzleSpeed = 20;     // a shell leaves at this many times the muzzle vector
inline constexpr fixed kGravity = -359834;      // about -10.98
inline constexpr fixed kWaterGravity = -89958;  // about -2.75
inline constexpr fixed kFallLimit = -109220;    // below this height a vehicle is lost
inline constexpr fixed kMaxSpeed = 327660;      // just under 10.0
inline constexpr fixed kMotorSpeed = 163830;    // "up" below it sounds the motor; the fast-target limit
inline constexpr fixed kCruiseSpeed = 218440;   // an enemy accelerates up to about 6.67
inline constexpr angle kThirtyDegrees = 2730;   // 0x8000 / 12, rounded down
inline constexpr int32_t kFireInterval = 800;   // milliseconds between the player's shots
inline constexpr int32_t kPlayerMaxDamage = 50;
inline constexpr int32_t kGunLowest = 910;    // gun pitch limits: lowered about 10 degrees
inline constexpr int32_t kGunHighest = -1456; // raised about 16 degrees
// The four ground probes of settle in body coordinates: left and right (-x, +x),
// front (-z) and rear; the spans are the distances between them across and along.
inline constexpr fixed kCornerX = 60071;
inline constexpr fixed kCornerZ = 87376;
inline constexpr fixed kSpanAcross = 120142;
inline constexpr fixed kSpanAlong = 174752;

// A random turn of -spread .. spread, from one rand15: ((r x (2 spread + 1)) >> 15) - spread.
angle randomTurn(angle spread);

// The angle a brought into -0x4000 .. 0x4000 by whole turns (the ends stay as they are).
inline angle wrapAngle(angle a) {
    while (a > 0x4000) a -= 0x8000;
    while (a < -0x4000) a += 0x8000;
    return a;
}
