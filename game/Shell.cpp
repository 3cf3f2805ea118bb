/*
 * Flies a shell and then plays its explosion, with m_gravity as the switch: nonzero means in
 * flight, and burst sets it to 0. collideWorld and onCollide trigger the burst; update lays trail
 * puffs before it and steps the pictures after it until the shell is pooled.
 */
#include "game/Shell.h"

#include "game/Pools.h"
#include "game/Tank.h"
#include "game/Tracer.h"

#include "PictureNumbers.h"

Shell::Shell() {
    m_radius = kShellRadius;
}

Shell::~Shell() = default;

void Shell::burst() {
    setVelocity(0, 0, 0);
    m_gravity = 0;
    // The acceleration of this step was computed with gravity: drop it too, so
    // the rest of the step leaves the burst where it is.
    m_accel->setXyz(0, 0, 0);
    setScale(kBurstScale);
}

int32_t Shell::collideWorld(int32_t t) {
    fixed ground = groundHeightAt(m_x, m_z);
    if (m_y < ground) {
        hitGround = 1;
        setPosition(m_x, ground, m_z);
        m_pos->y = ground;
        burst();
        playSoundThrottled("miss", 100);
    }
    return t;
}

int32_t Shell::onCollide(Vphob* other, int32_t t) {
    // Two shells meeting would answer each other for ever: they pass by.
    if (m_gravity == 0 || other->m_radius == kShellRadius) return t;
    if (other == static_cast<Vphob*>(shooter.get())) return t;
    if (m_y < other->m_y + other->m_radius) {
        restoreState();
        // The burst must come before the report: Tank::onCollide hands a shell that still has
        // gravity back here, and the two would call each other without end.
        burst();
        other->onCollide(this, t);
    }
    return t;
}

bool Shell::update(int32_t t) {
    if (m_gravity != 0) {
        if (app) {
            Ref<Tracer> puff = newTracer();
            puff->start(m_x, m_y, m_z, m_pictures.get(), m_scale);
            app->scene()->insertByDepth(puff.get());
            app->physics()->addBody(puff.get());
        }
        return true;
    }
    clock += t;
    while (clock > 0) {
        // From clock 0, t 5000 leaves 904, then -3192: two pictures in one call.
        clock -= 4096;
        if (m_pictureIndex == kPictureBlast13) {
            detach();
            poolShell(this);
            return false;
        }
        // Tested just before leaving this picture, so one explosion digs at most one crater.
        if (hitGround && m_pictureIndex == kPictureBlast04 && app && battlefield &&
            app->frame()->isOnScreen(this) && !isWaterAt(m_x, m_z)) {
            app->flushView();
            battlefield->crater(m_x, m_y, m_z, 0xFFFC);
            app->flushView();
            battlefield->m_render = false;
        }
        setPictureIndex(m_pictureIndex + 1);
    }
    return true;
}
