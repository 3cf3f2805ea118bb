/*
 * Runs the supply truck by its damage value: -1 is away, 0 is driving, 1 or more is destroyed. One
 * timer measures both the wait while away and the time spent without reaching a waypoint. Contact
 * with the player can tip the truck in onCollide, and update then holds its speed at 0.
 */
#include "game/Truck.h"

#include "math/SineTable.h"

namespace {

constexpr int32_t kAwayTime = 0x50000;    // about 10 s in time units
constexpr fixed kTruckSpeed = 174752;     // about 5.33
constexpr fixed kBackingSpeed = -10922;   // about -0.33
constexpr fixed kArrival = 109220;        // a waypoint nearer than about 3.33 is reached
constexpr fixed kLeaveDistance = 2184400; // about 66.7
constexpr angle kTipAngle = 1820;         // twenty degrees

bool within(angle e, angle limit) {
    return e >= -limit && e <= limit;
}

} // namespace

Truck::Truck(GameWorld* world) : Tank(world) {}

Truck::~Truck() = default;

bool Truck::goAway() {
    detach();
    damage = -1;
    moveAway();
    return enemiesLeft > 0;
}

bool Truck::update(int32_t t) {
    timer += t;
    Tank* player = target.get();
    if (damage == -1) {
        moveAway();
        if (timer < kAwayTime || supplies > 0) return true;
        timer = 0;
        respawn();
        bool inside = onBattlefield(m_x, m_z);
        // respawn has already placed the truck, so a player who needs nothing sends it back and
        // the wait starts again from 0. A place outside the battlefield skips this test.
        bool supplied = player && ((enemiesLeft <= 2 && player->rounds != 0) ||
                                   (player->rounds > 15 && player->fuel > 0x50000 && player->damage < 40));
        if (inside && supplied) {
            damage = -1;
            moveAway();
            return true;
        }
        if (app) app->scene()->insertByDepth(this);
    }

    if (damage >= 1 || m_y < kFallLimit) {
        // Only an untipped truck counts as a kill; tipping has set supplies to 10, and a fall
        // alone leaves damage below 1.
        if (damage >= 1 && supplies == -1) {
            playSound("stinger");
            if (enemiesLeft > 0) enemiesLeft -= 1;
        }
        detach();
        damage = -1;
        return enemiesLeft != 0;
    }

    if (fdist(waypointX - m_x, waypointZ - m_z) < kArrival) {
        timer = 0;
        chooseWaypoint(16380);
    }
    angle w = atan2(waypointX - m_x, m_z - waypointZ);
    if (tipped) {
        speed = 0;
    } else {
        speed = kTruckSpeed;
        // Wrapping picks the shorter turn: a difference of 0x6000 becomes -0x2000. Errors up to
        // 273, about 3 degrees, are left alone so that the heading does not swing to and fro.
        angle e = wrapAngle(wrapAdd(w, -m_yaw));
        if (e < -273)
            turnBy(-(t >> 4));
        else if (e > 273)
            turnBy(t >> 4);
        if (isBlocked(m_yaw)) {
            speed = kBackingSpeed;
            // A new waypoint is picked only when the truck already faces the old one within 10
            // degrees; before that, turning may still clear the obstacle.
            if (within(e, 909)) chooseWaypoint(16380);
        } else if (!within(m_pitch, 910) || !within(m_roll, 910)) {
            if (within(e, 909)) chooseWaypoint(16380);
        }
    }

    if (timer > kAwayTime) {
        timer = 0;
        bool far = player && fdist(m_x - player->m_x, m_z - player->m_z) > kLeaveDistance;
        bool onScreen = app && app->frame()->isOnScreen(this);
        if (far && !onScreen) return goAway();
    }

    // With no corner on the ground the velocity stays as it was. On a slope the pitch scales the
    // speed: 910, ten degrees, gives about 1.17 times.
    if (supportedCorners > 0) {
        fixed v = fmul(speed, kFixedOne + fsin(m_pitch));
        m_velocity->setXyz(fmul(v, fsin(m_yaw)), m_velocity->y, fmul(v, -fcos(m_yaw)));
    }
    return true;
}

int32_t Truck::onCollide(Vphob* other, int32_t t) {
    if (target && other == static_cast<Vphob*>(target.get())) {
        if (m_roll < 0x2000) m_roll += t;
        // Both tests keep the supplies and the sound to one time per respawn, however long the
        // contact lasts.
        if (supplies == -1 && !tipped && m_roll > kTipAngle) {
            tipped = 1;
            supplies = 10;
            playSound("stinger");
        }
    }
    return Tank::onCollide(other, t);
}

void Truck::respawn() {
    damage = 0;
    maxDamage = 1;
    tipped = 0;
    supplies = -1;
    chooseWaypoint(16380);
    fixed y = groundHeightAt(waypointX, waypointZ);
    placeAt(waypointX, y, waypointZ);
    timer = 0;
    // The first waypoint became the truck's own position, so it needs a second one to drive to.
    chooseWaypoint(16380);
}
