/*
 * Runs the player's tank and the enemy tanks; a null target marks the player's. Each update turns
 * keys or enemy decisions into a TankControls, which applyControls carries out on hull, turret,
 * gun and velocity before a shot goes through fire. settle fits the tank to the ground and leaves
 * supportedCorners, without which applyControls gives no drive. For enemies timer selects the
 * phase: negative while waiting to return, below 10000 roaming to the waypoint, from there on
 * attacking. Angles count 32768 to the full turn, and heading 0 looks toward -z.
 */
#include "game/Tank.h"

#include "game/Flash.h"
#include "game/Pools.h"
#include "game/Shell.h"
#include "math/Random.h"
#include "math/SineTable.h"
#include "media/ModelPackage.h"
#include "scene/GameKeys.h"

#include "PictureNumbers.h"

namespace {

constexpr fixed kCornerClearance = 910; // a probe less than this above the ground rests on it

constexpr fixed kHop = 32766;       // the upward kick of a shot
constexpr fixed kHitHop = 0xFFFC;   // the upward kick of a hit
constexpr angle kHitTurn = 182;     // two degrees
constexpr angle kSteepAngle = 1820; // twenty degrees
constexpr fixed kLineOfSightMargin = 21844;

// a + delta with the sum brought back into -0x4000 .. 0x4000 as turnBy does.
angle turnAngle(angle a, angle delta) {
    return wrapAngle(wrapAdd(a, delta));
}

fixed clampFixed(fixed v, fixed lo, fixed hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// v moved toward 0 by `step`, stopping at 0.
fixed towardZero(fixed v, fixed step) {
    if (v > 0) return v > step ? v - step : 0;
    if (v < 0) return v < -step ? v + step : 0;
    return 0;
}

// The respawn rule's battlefield, which also counts z = 512.0 as inside.
bool insideBattlefield(fixed x, fixed z) {
    return x >= 0 && x < kBattlefieldSize && z >= 0 && z <= kBattlefieldSize;
}

} // namespace

// Spreads rand15 over -spread to spread, both ends included: for spread 16380, 0 gives -16380 and
// 32767 gives 32760 - 16380 = 16380.
angle randomTurn(angle spread) {
    return static_cast<int32_t>((rand15() * (2LL * spread + 1)) >> 15) - spread;
}

Tank::Tank(GameWorld* world)
    : app(world), m_probe(new Vector), m_muzzle(new Vector), m_height(new Vector), m_aimMatrix(new Vmat) {
    m_radius = kTankRadius;
    if (world) m_pictures = world->library();
}

Tank::~Tank() = default;

// The order of calls matters: the first part is the turret, the second the gun. The index advances
// even when the model is not found, so a missing turret does not put the gun in its place.
void Tank::addPart(const char* name, fixed scale) {
    int32_t index = m_partsAdded++;
    Ref<V3dModel> model = findModel(String::fromCString(name));
    if (!model) return;
    if (!model->rescaled) model->rescale(scale);
    Ref<Vsprite> part(new Vsprite(model.get()));
    if (index == 0) turret = part;
    if (index == 1) gun = part;
    addChild(part.get());
}

void Tank::moveAway() {
    placeAt(kFarAway, kFarAway, kFarAway);
    // At rest there: a velocity kept from the battlefield would carry the far
    // position round the 32-bit range into the world.
    setVelocity(0, 0, 0);
}

bool Tank::update(int32_t t) {
    fuel -= fmul(m_speed, t) >> 7;
    if (fuel < 0) fuel = 0;
    timer += t >> 5;
    int32_t ms = t >> 5;
    // Caps the control time, so a long step cannot turn or speed up the tank in one leap; fuel and
    // timer have already taken the full step.
    if (ms > 125) ms = 125;

    TankControls controls;
    if (!target) {
        if (damage >= kPlayerMaxDamage || m_y < kFallLimit) {
            detach();
            return false;
        }
        controls = playerControls(ms);
    } else {
        const Presence presence = enemyPresence();
        if (presence == Presence::Gone) return false;
        if (presence == Presence::Waiting) return true;
        controls = enemyControls(ms);
    }
    applyControls(controls);
    if (controls.shoot) {
        fire();
        if (target)
            playSoundThrottled("shoot", 100);
        else
            playSound("shoot");
        m_velocity->addXyz(0, kHop, 0);
    }
    return true;
}

// A command other than 0 is the one key acted on; held keys count without it and with no panel
// open. It also restarts the hold time that heldKeyControls builds up.
TankControls Tank::playerControls(int32_t ms) {
    TankControls c;
    c.ms = ms;
    c.aim = aimMode != 0; // "1" and "7" also aim for the step
    if (command != 0) holdTime = 0;
    switch (command) {
    case 0:
        if (!panelOpen) heldKeyControls(c);
        break;
    case kLeft:
    case kDigit4:
        c.left = true;
        if (aimMode) playSoundThrottled("turret2", 500);
        break;
    case kRight:
    case kDigit6:
        c.right = true;
        if (aimMode) playSoundThrottled("turret2", 500);
        break;
    case kFire:
    case kNewline:
    case kSpace:
    case kDigit5:
        if (timer <= kFireInterval) break;
        timer = 0;
        // The count goes below 0: with 1 left this press fires at 0, the next makes it -1 and just
        // plays a sound.
        rounds -= 1;
        if (rounds >= 0)
            c.shoot = true;
        else
            playSound("stinger5");
        break;
    case kDigit1:
        c.aim = true;
        [[fallthrough]];
    case kUp:
    case kDigit2:
        c.up = true;
        if (c.aim)
            playSoundThrottled("turret2", 500);
        else if (speed < kMotorSpeed)
            playSoundThrottled("motor", 1200);
        break;
    case kDigit7:
        c.aim = true;
        [[fallthrough]];
    case kDown:
    case kDigit8:
        c.down = true;
        if (c.aim) playSoundThrottled("turret2", 500);
        break;
    default:
        break;
    }
    return c;
}

void Tank::heldKeyControls(TankControls& c) {
    Viewport* keys = app ? app->frame() : nullptr;
    if (!keys) return;
    c.left = keys->isKeyDown(kLeft) || keys->isKeyDown(kDigit4);
    c.right = keys->isKeyDown(kRight) || keys->isKeyDown(kDigit6);
    // Held keys never turn a reversing tank forward or a forward one into reverse:
    // changing direction takes a fresh press.
    bool driving = !aimMode;
    // Speed 0 counts as not rolling back: from a standstill held up starts the tank, while held
    // down does nothing until a pressed down has made speed negative.
    bool rollingBack = speed < 0;
    if (keys->isKeyDown(kDigit1)) {
        c.up = true;
        c.aim = true;
    } else if (!(driving && rollingBack)) {
        c.up = keys->isKeyDown(kUp) || keys->isKeyDown(kDigit2);
    }
    if (keys->isKeyDown(kDigit7)) {
        c.down = true;
        c.aim = true;
    } else if (!(driving && !rollingBack)) {
        c.down = keys->isKeyDown(kDown) || keys->isKeyDown(kDigit8);
    }
    if ((c.aim && (c.up || c.down)) || c.left || c.right) {
        holdTime += c.ms;
        // Past 500 the step counts double: ms 50 turns the hull 8 * 100 = 800 units instead of
        // 400. Driving straight builds up no hold time.
        if (holdTime > 500) c.ms *= 2;
    } else {
        holdTime = 0;
    }
}

// Decides whether an enemy acts in this step. damage -1 marks one that is out of the world
// awaiting its return. A destroyed tank lowers enemiesLeft, one that fell does not; both are
// detached, and then either wait or, with no enemies left, are Gone.
Tank::Presence Tank::enemyPresence() {
    bool destroyed = damage >= maxDamage;
    if (destroyed) {
        playSound("stinger");
        if (enemiesLeft > 0) enemiesLeft -= 1;
    }
    if (!destroyed && m_y >= kFallLimit && damage != -1) return Presence::Present;
    if (damage != -1) {
        detach();
        if (enemiesLeft == 0) return Presence::Gone;
        damage = -1;
        timer = -1000 - ((rand15() * 4001) >> 15);
    }
    moveAway();
    if (timer < 0) return Presence::Waiting;
    respawn();
    // respawn sets damage 0 for a spot inside the battlefield, so with two or fewer enemies left
    // such a spot is refused. timer is 10000 by now, so the next update draws again without a
    // wait.
    if (enemiesLeft <= 2 && damage == 0) {
        damage = -1;
        moveAway();
        return Presence::Waiting;
    }
    if (app) app->scene()->insertByDepth(this);
    return Presence::Present;
}

TankControls Tank::enemyControls(int32_t ms) {
    TankControls c;
    c.ms = ms;
    Tank* player = target.get();
    Bearing toPlayer = bearingTo(player);
    if (fallenBehind(toPlayer)) {
        // Keeping up: it comes back ahead of the player.
        respawn();
        toPlayer = bearingTo(player);
    }

    bool roaming = timer < 10000;
    bool blocked = isBlocked(m_yaw);
    if (collided) {
        timer = 0;
        collided = 0;
        roaming = true;
        blocked = true;
    }

    angle toWaypoint = atan2(waypointX - m_x, m_z - waypointZ);
    if (blocked && roaming) {
        speed = 0;
        // The difference modulo a full turn: under 910 or over 31858 (32768 - 910) is within ten
        // degrees. The tank then faces its waypoint and is still blocked, so it draws another;
        // otherwise it first turns on the spot.
        int32_t off = wrapAdd(toWaypoint, -m_yaw) & 0x7FFF;
        if (off > 31858 || off < 910) chooseWaypoint(16380);
    }

    AttackIntent intent;
    if (roaming) {
        if (timer > 200 && !blocked && speed < kCruiseSpeed) c.up = true;
        intent.error = wrapAdd(toWaypoint, -m_yaw);
    } else {
        intent = attackIntent(toPlayer, blocked);
        c.down = intent.braking;
        c.aim = intent.aiming;
    }

    const angle e = wrapAngle(intent.error);
    // The lower value, 4, keeps the trimmed step below from being 0: the smallest error handled,
    // 5, gives 5 >> 2 = 1.
    const angle deadZone = player->speed > kMotorSpeed ? 91 : 4;
    if (e < -deadZone) {
        c.left = true;
        // Trims the step to the error, as the turret turns 4 units per ms: error -100 at ms 50
        // gives ms 25 and a turn of exactly 100. Friction shrinks with it.
        if ((-e) >> 2 < c.ms) c.ms = (-e) >> 2;
    } else if (e > deadZone) {
        c.right = true;
        if (e >> 2 < c.ms) c.ms = e >> 2;
    } else if (intent.aiming) {
        aimGun(toPlayer.distance, c);
    } else if (!roaming) {
        // A roaming tank drives by the waypoint rule above alone.
        if (!intent.braking && !(!intent.obstructed && speed >= kCruiseSpeed)) c.up = true;
    }
    return c;
}

Tank::Bearing Tank::bearingTo(Tank* other) {
    fixed dx = other->m_x - m_x;
    fixed dz = m_z - other->m_z;
    fixed distance = fhypot(dx, dz);
    return {distance, angleOf(dx, dz, distance)};
}

// True for a tank off the screen, behind the player and beyond 192 units while the player stands
// still, or about 33 once it moves. The bearing runs from this tank to the player, so a bearing
// within 90 degrees (0x2000) of the player's view means the player looks away from this tank.
bool Tank::fallenBehind(const Bearing& toPlayer) {
    const Tank* player = target.get();
    bool onScreen = app && app->frame()->isOnScreen(this);
    fixed farLimit = player->speed == 0 ? 0x600000 : 1092200;
    if (onScreen || toPlayer.distance <= farLimit) return false;
    angle view = player->m_yaw;
    if (player->aimMode && player->turret) view = wrapAdd(view, player->turret->m_yaw);
    angle off = wrapAngle(wrapAdd(toPlayer.direction, -view));
    return off >= -0x2000 && off <= 0x2000;
}

// A blocked tank engages at any distance. Engaging takes several updates: it brakes while the hull
// turns to the player, then aims the turret once speed is no longer above 0. Out of range or
// obstructed, it keeps heading for the player.
Tank::AttackIntent Tank::attackIntent(const Bearing& toPlayer, bool blocked) {
    AttackIntent intent;
    bool engage = toPlayer.distance < engageRange || blocked;
    if (engage && lineOfSightObstructed()) {
        engage = false;
        intent.obstructed = true;
    }
    const angle a = toPlayer.direction;
    if (engage && speed > 0) {
        intent.braking = true;
        intent.error = wrapAdd(a, -m_yaw);
    } else if (engage) {
        angle turretAngle = turret ? turret->m_yaw : 0;
        intent.error = wrapAdd(wrapAdd(a, -m_yaw), -turretAngle);
        intent.aiming = true;
    } else {
        intent.error = wrapAdd(a, -m_yaw);
    }
    return intent;
}

// One sample halfway stands for the whole line, and a tilt beyond twenty degrees counts as
// obstructed too. The sums are 64-bit because two positions together may exceed 32 bits.
bool Tank::lineOfSightObstructed() {
    const Tank* player = target.get();
    fixed midX = static_cast<fixed>((static_cast<int64_t>(m_x) + player->m_x) >> 1);
    fixed midZ = static_cast<fixed>((static_cast<int64_t>(m_z) + player->m_z) >> 1);
    fixed meanY = static_cast<fixed>((static_cast<int64_t>(m_y) + player->m_y) >> 1);
    VpolyTerrain* map = battlefieldMap();
    fixed ground = map ? cellHeightAt(map, midX, midZ) : 0;
    return ground - meanY > kLineOfSightMargin || m_pitch < -kSteepAngle || m_pitch > kSteepAngle ||
           m_roll < -kSteepAngle || m_roll > kSteepAngle;
}

void Tank::aimGun(fixed distance, TankControls& c) {
    // Ballistic elevation: the drop over the flight time at the shell's speed.
    fixed f = static_cast<fixed>((static_cast<int64_t>(distance) << 15) /
                                 (20 * static_cast<int64_t>(muzzleLength ? muzzleLength : -1)));
    // Squaring f makes the sign of muzzleLength irrelevant. A target 20 muzzle lengths away gives
    // a time of 1.0 and a drop of half kGravity.
    fixed drop = fmul(fmul(f, f), kGravity) >> 1;
    angle wanted = atan2(wrapAdd(wrapAdd(drop, -target->m_y), wrapAdd(m_y, 0xFFFC)), distance);
    angle current = gunWorldElevation();
    fixed pitch = gun ? gun->m_pitch : 0;
    if (wanted - current > 91 && pitch < kGunLowest) {
        c.down = true;
    } else if (wanted - current < -91 && pitch > kGunHighest) {
        c.up = true;
    } else if (timer > 5000) {
        if (pitch > kGunHighest && pitch < kGunLowest) c.shoot = true;
        // A timer of 0 to 5000 puts the tank back to roaming for another 5000 to 10000 before its
        // next attack.
        timer = (rand15() * 5001) >> 15;
        chooseWaypoint(kThirtyDegrees);
    }
}

void Tank::applyControls(const TankControls& c) {
    const int32_t d = c.ms;
    const bool left = c.left, right = c.right, up = c.up, down = c.down;
    if (c.aim) {
        if (turret) {
            if (left) turret->m_yaw = turnAngle(turret->m_yaw, -4 * d);
            if (right) turret->m_yaw = turnAngle(turret->m_yaw, 4 * d);
        }
        if (gun) {
            fixed p = gun->m_pitch;
            if (up) p -= 2 * d;
            if (down) p += 2 * d;
            gun->m_pitch = clampFixed(p, kGunHighest, kGunLowest);
        }
    } else {
        int32_t rate = target ? 6 : 8;
        if (left) turnBy(-rate * d);
        if (right) turnBy(rate * d);
        if (up) {
            speed += 2048 * d;
            if (speed > kMaxSpeed) speed = kMaxSpeed;
        }
        if (down) {
            fixed s = speed - 2048 * d;
            // Braking stops at 0 first: speed 50000 less 2048 * 50 = 102400 would be negative and
            // becomes 0. Reverse begins with the next step.
            if (speed > 0 && s < 0) s = 0;
            if (s < -kMaxSpeed) s = -kMaxSpeed;
            speed = s;
        }
        if (gun && gun->m_pitch != 0 && (speed == kMaxSpeed || up)) gun->m_pitch = damp(gun->m_pitch, d);
        if (turret) turret->m_yaw = damp(turret->m_yaw, d);
    }
    speed = towardZero(speed, 64 * d);

    if (supportedCorners > 0) {
        fixed v = speed;
        if (isVisible()) {
            fixed s = fsin(m_pitch);
            if (v < 0) s = -s;
            // Slope factor 1 + 1.5 sin(pitch), nose up being negative: at s = -0x4000 (-0.5) a
            // quarter of the speed is left. Reversing flips the sign because the tail then leads.
            v = fmul(v, kFixedOne + fmul(s, 0xC000));
            if (v > 0 && s < -0x4000 && !target) playSoundThrottled("motor", 2000);
        }
        m_velocity->setXyz(fmul(v, fsin(m_yaw)), m_velocity->y, fmul(v, -fcos(m_yaw)));
    }
}

// Composes the turns in the same order as rebuildMatrices: gun, turret, then the hull's roll,
// pitch and yaw. Change one and the other must follow, or aimGun works with an angle the shell
// does not leave at.
angle Tank::gunWorldElevation() {
    Vmat* m = m_aimMatrix.get();
    m->setIdentity();
    if (gun) m->rotateX(gun->m_pitch);
    if (turret) m->rotateY(turret->m_yaw);
    m->rotateZ(m_roll);
    m->rotateX(m_pitch);
    m->rotateY(m_yaw);
    return asin(m->m9);
}

// Gives the barrel's tip in x, y, z and returns its vector in world directions. That vector is the
// shared m_muzzle, which onCollide also overwrites, so use it at once. The matrices must be
// current from rebuildMatrices.
const Vector* Tank::muzzle(fixed& x, fixed& y, fixed& z) {
    Vector* m = m_muzzle.get();
    m->setXyz(0, 0, muzzleLength);
    if (gun) gun->rotateVectorInPlace(m);
    rotateVectorInPlace(m);
    Vector* h = m_height.get();
    h->setXyz(0, muzzleHeight, 0);
    rotateVectorInPlace(h);
    x = wrapAdd(wrapAdd(m_x, h->x), m->x);
    y = wrapAdd(wrapAdd(m_y, h->y), m->y);
    z = wrapAdd(wrapAdd(m_z, h->z), m->z);
    return m;
}

void Tank::fire() {
    if (!app) return;
    Ref<Shell> shell = takeShell();
    shell->shooter = this;
    shell->app = app;
    // onCollide reads the tag: enemies take damage from tag 1 alone, so they cannot wear each
    // other down.
    shell->setTag(target ? 0 : 1);
    shell->m_maxScale = app->frame()->m_width > 320 ? 0x7FFFFFFF : kShellScaleCap;
    Ref<Flash> flash = newFlash();

    fixed x = 0, y = 0, z = 0;
    const Vector* m = muzzle(x, y, z);
    flash->placeAt(x, y, z);

    Vilib* lib = app->library();
    shell->setScale(512);
    shell->setVelocity(kMuzzleSpeed * m->x, kMuzzleSpeed * m->y, kMuzzleSpeed * m->z);
    shell->placeAt(x, y, z);
    shell->assignPicture(lib, kPictureBlast01);
    app->physics()->addBody(shell.get());
    if (!shell->m_viewMatrix) shell->m_viewMatrix = new Vmat;
    app->scene()->insertByDepth(shell.get());

    flash->assignPicture(lib, kPictureBlast01);
    app->scene()->insertByDepth(flash.get());
    app->physics()->addBody(flash.get());
}

int32_t Tank::onCollide(Vphob* other, int32_t t) {
    if (other->m_radius == kShellRadius) {
        // A shell still in flight decides itself whether it hits (never its own
        // shooter, only below the top of the body) and then reports back here.
        if (other->m_gravity != 0) return other->onCollide(this, t);
        m_velocity->addXyz(0, kHitHop, 0);
        turnBy(rand15() < 0x4000 ? kHitTurn : -kHitTurn);
        if (other->m_tag == 1 || !target) damage += 1;
        if (damage >= maxDamage) {
            other->setScale(other->m_scale + (other->m_scale >> 1));
            other->m_maxScale = 0x7FFFFFFF;
        }
        playSound("hit");
        return t;
    }
    fixed dy = m_y - other->m_y;
    if (dy < -m_radius || dy > m_radius) return t;
    Vector* w = m_probe.get();
    w->copyFrom(m_velocity.get());
    w->subtract(other->m_velocity.get());
    Vector* n = m_muzzle.get();
    n->setXyz(m_x - other->m_x, (m_y - other->m_y) >> 2, m_z - other->m_z);
    n->normalize();
    // n points from the other body to this one, so a negative o means they approach. With this
    // tank closing at 5 and the other at rest, o is -5: this one loses that motion and the other
    // takes it on.
    fixed o = w->dot(n);
    if (o < 0) {
        // The approach component o n goes from this body to the other as one
        // product, taken from one velocity and given to the other: momentum is
        // exchanged exactly.
        Vector* push = w;
        push->copyFrom(n);
        push->scale(o);
        m_velocity->subtract(push);
        other->m_velocity->add(push);
        collided = 1;
        if (other == target.get() || !target) playSoundThrottled("collide", 1000);
    }
    return t;
}

void Tank::rebuildMatrices() {
    setIdentity();
    rotateZ(m_roll);
    rotateX(m_pitch);
    rotateY(m_yaw);
    if (gun) {
        gun->setIdentity();
        gun->rotateX(gun->m_pitch);
        angle turretAngle = turret ? turret->m_yaw : 0;
        if (gunPivot != 0) {
            gun->translate(0, 0, -gunPivot);
            gun->rotateY(turretAngle);
            gun->translate(0, 0, gunPivot);
        } else {
            gun->rotateY(turretAngle);
        }
    }
    if (turret) {
        turret->setIdentity();
        turret->rotateY(turret->m_yaw);
    }
}

void Tank::settle() {
    // Built here so that the corner offsets turn with the current pose, and again at the end with
    // the new roll and pitch.
    rebuildMatrices();
    // A vehicle out of the world has no ground under it.
    if (m_x == kFarAway) return;
    static constexpr fixed corners[4][2] = {
        {-kCornerX, -kCornerZ}, {kCornerX, -kCornerZ}, {-kCornerX, kCornerZ}, {kCornerX, kCornerZ}};
    fixed h[4];
    int32_t unsupported = 0;
    bool inWater = false;
    for (int32_t i = 0; i < 4; ++i) {
        Vector* p = m_probe.get();
        p->setXyz(corners[i][0], 0, corners[i][1]);
        rotateVectorInPlace(p);
        fixed x = wrapAdd(m_x, p->x);
        fixed y = wrapAdd(m_y, p->y);
        fixed z = wrapAdd(m_z, p->z);
        fixed ground = groundHeightAt(x, z);
        h[i] = y;
        if (y < wrapAdd(ground, kCornerClearance)) {
            if (isWaterAt(x, z)) {
                // Water carries nothing: the corner counts as unsupported and keeps its own
                // height, so the tank sinks under kWaterGravity.
                inWater = true;
                ++unsupported;
            } else {
                h[i] = ground;
            }
        } else {
            ++unsupported;
        }
    }
    m_gravity = inWater ? kWaterGravity : kGravity;

    bool moving = speed != 0 || m_velocity->x != 0 || m_velocity->z != 0;
    if (moving || unsupported > 1) {
        // Corners 0 and 1 are the front pair, 2 and 3 the rear, left before right. One pair sets
        // each angle; on the screen the opposite pair is averaged in.
        angle roll = asinRatio(h[0] - h[1], kSpanAcross);
        angle pitch = -asinRatio(h[0] - h[2], kSpanAlong);
        if (app && app->frame()->isOnScreen(this)) {
            roll = (roll + asinRatio(h[2] - h[3], kSpanAcross)) / 2;
            pitch = (pitch - asinRatio(h[1] - h[3], kSpanAlong)) / 2;
        }
        m_roll = roll;
        m_pitch = pitch;
    }
    if (unsupported < 4) {
        // Corners 1 and 2 lie diagonally, so their mean is the height at the tank's centre.
        fixed y = static_cast<fixed>((static_cast<int64_t>(h[1]) + h[2]) / 2);
        setPosition(m_x, y, m_z);
        m_pos->y = y;
    }
    if (unsupported < 2) m_velocity->y = 0;
    supportedCorners = 4 - unsupported;
    rebuildMatrices();
}

bool Tank::isVisible() {
    if (!target) return true;
    if (!onBattlefield(m_x, m_z)) return false;
    Vsprite* node = turret ? turret.get() : m_firstChild.get();
    if (!node || !app) return false;
    Viewport* frame = app->frame();
    if (!frame->isOnScreen(node)) return false;
    int32_t cx = (node->m_left + node->m_right) >> 1;
    int32_t cy = (node->m_top + node->m_bottom) >> 1;
    int64_t index = static_cast<int64_t>(cx) + static_cast<int64_t>(frame->m_width) * cy;
    if (index < 0 || index >= frame->m_store.length) return false;
    // The top byte of a pixel is its depth in whole units: byte 10 becomes 10 << 15 here. The node
    // counts as visible until it lies about 2 units behind that.
    fixed covering = (frame->m_store[static_cast<int32_t>(index)] >> 9) & 0x7F8000;
    return node->m_depth - covering < 0xFFFC;
}

// Looks 7 units ahead along heading h. Water blocks in any case; a steep climb or a rise above
// kTankRadius counts just for a tank that isVisible accepts.
bool Tank::isBlocked(angle h) {
    fixed x = wrapAdd(m_x, 7 * fsin(h));
    fixed z = wrapAdd(m_z, -7 * fcos(h));
    if (isWaterAt(x, z)) return true;
    if (!isVisible()) return false;
    if (m_pitch < -kSteepAngle) return true;
    VpolyTerrain* map = battlefieldMap();
    if (!map) return false;
    return cellHeightAt(map, x, z) - cellHeightAt(map, m_x, m_z) > kTankRadius;
}

// Draws points around the player, or around itself for the player's tank, by the camera's heading:
// 192 units away within thirty degrees of it, 66 elsewhere. A point must be dry and either on the
// battlefield or past the advance edge. The first try keeps to spread, later ones use the full
// circle, and after 100 the last point drawn stands.
void Tank::chooseWaypoint(angle spread) {
    engageRange = 1092200 + ((rand15() * 1092201LL) >> 15);
    Vsprite* centre = target ? static_cast<Vsprite*>(target.get()) : this;
    angle camera = battlefield ? battlefield->m_yaw : 0;
    bool placed = m_x != 0 && m_x != kFarAway;
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        angle d = randomTurn(attempt == 0 ? spread : 16380);
        angle c = wrapAdd(camera, d);
        int32_t g = (d >= kThirtyDegrees || d <= -kThirtyDegrees) ? 66 : 192;
        fixed x = wrapAdd(centre->m_x, g * fsin(c));
        fixed z = wrapAdd(centre->m_z, -g * fcos(c));
        waypointX = x;
        waypointZ = z;
        bool inside = (x >= 0 || advanceEdge == 3) && (x < kBattlefieldSize || advanceEdge == 1) &&
                      (z >= 0 || advanceEdge == 0) && (z < kBattlefieldSize || advanceEdge == 2);
        if (!inside || isWaterAt(x, z)) continue;
        if (!placed) return;
        angle toward = atan2(x - m_x, m_z - z);
        // A tank already placed also needs dry ground 10 units along the way, since isBlocked
        // would stop it at water.
        if (!isWaterAt(wrapAdd(m_x, 10 * fsin(toward)), wrapAdd(m_z, -10 * fcos(toward)))) return;
    }
}

void Tank::respawn() {
    chooseWaypoint(kThirtyDegrees);
    fixed y = groundHeightAt(waypointX, waypointZ);
    placeAt(waypointX, y, waypointZ);
    timer = 10000;
    if (insideBattlefield(waypointX, waypointZ)) {
        m_radius = kTankRadius;
        damage = 0;
    } else {
        // Beyond the edge, one more counted hit destroys the tank.
        damage = maxDamage - 1;
        m_radius = kOutsideRadius;
    }
}
