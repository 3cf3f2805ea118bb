#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/Vector.h"
#include "math/Vquaternion.h"
#include "runtime/Ref.h"
#include "scene/Vsprite.h"

// A physics body: a scene node with velocity, acceleration, gravity, a swept
// bounding box and an orientation. The world (Vphysics) drives it once per frame:
// update, computeForces, then per substep saveState, integrate, the contact
// tests (onCollide, collideWorld), restoreState when the substep is shortened,
// and settle at the end.
//
// Time is in fixed seconds (0x8000 a second; the world passes milliseconds x 32).
// A velocity is position units per second, so a substep of t moves by fmul(v, t).
// Every Vector and Vquaternion of the body is made by the constructor and updated
// in place: stepping allocates nothing.
//
// Game objects override collideWorld, onCollide, settle and update.
class Vphob : public Vsprite {
public:
    // Creates the vectors and quaternions (identity orientation); gravity -359834.
    Vphob();
    ~Vphob() override;

    // m_accel := the cubic drag -v |v|^2 / 8192 plus gravity; m_speed := |v|.
    // A body slower than 0.5 (so that the drag rounds to 0) is stopped first.
    virtual void computeForces();
    // Bounces off a surface of unit normal (nx, ny, nz): the velocity's normal
    // part is reversed and scaled by `restitution`, then a friction impulse of
    // `friction` times the normal impulse is added against the sliding direction
    // (not limited by the sliding speed, so a large friction reverses it).
    // Returns false, changing nothing but m_collNormal, when the body does not
    // move into the surface.
    virtual bool react(fixed nx, fixed ny, fixed nz, fixed restitution, fixed friction);
    // Contact with the world during the last substep of length t: the time of
    // the contact within it, or t for none. The base reports none.
    virtual int32_t collideWorld(int32_t t);
    // Contact with `other` during the last substep of length t; same rule as
    // collideWorld. The base reports none.
    virtual int32_t onCollide(Vphob* other, int32_t t);
    // Does nothing.
    virtual void idleHook();
    // destroyTree(): dismantles the body's subtree.
    virtual void destroyBody();
    // The approximate horizontal (x, z) distance to `other` (fdist).
    virtual fixed distanceTo(Vsprite* other);
    // A new reference to the integration position m_pos.
    virtual Ref<Vector> getPos();
    // Called for every body at the end of each step; nothing here.
    virtual void settle();
    // The body's game logic for a step of t; returns whether it stays in the
    // world. The base keeps the body while it is attached to the scene.
    virtual bool update(int32_t t);
    // Sets m_pos only. saveState takes m_pos back from the node at the start of
    // every substep, so a caller moving the body also calls setPosition.
    virtual void setPos(fixed x, fixed y, fixed z);
    // Moves the body to (x, y, z): setPosition and setPos.
    void placeAt(fixed x, fixed y, fixed z);
    virtual void setVelocity(fixed x, fixed y, fixed z);
    // Goes back to the start of the substep: position (node included) and velocity.
    virtual void restoreState();
    // Takes the node position into m_pos and remembers position and velocity as
    // the start of the substep.
    virtual void saveState();
    // Semi-implicit Euler over t (the new velocity moves the body), moves the
    // node, and records the horizontal box swept since saveState widened by m_radius.
    virtual void integrate(int32_t t);
    // Turns m_orientation by the rolling spin of the horizontal velocity over t
    // (scaled by m_rollFactor) and writes the rotation into the node's matrix.
    // Nothing for a body without horizontal motion.
    virtual void roll(int32_t t);

    Ref<Vector> m_accel;          // acceleration of the next integrate (computeForces)
    Ref<Vector> m_spin;           // angular velocity of the last roll
    Ref<Vector> m_collNormal;     // surface normal of the last react
    Ref<Vector> m_collTangent;    // unit friction direction of the last react
    Ref<Vector> m_work;           // scratch of computeForces
    fixed m_gravity = 0;          // vertical acceleration; 0 also keeps the body out of every contact test
    fixed m_rollFactor = 0;       // horizontal speed to rolling spin
    Ref<Vphob> m_nextBody;        // next body of the world's list
    int32_t supportedCorners = 0; // kept by the vehicles; the physics never reads it
    Ref<Vector> m_pos;            // integration position, mirrors m_x, m_y, m_z
    Ref<Vector> m_savedPos;       // position at the start of the substep
    Ref<Vquaternion> m_orientation;
    Ref<Vquaternion> m_spinStep; // scratch of roll
    fixed m_radius = 0;          // margin around the swept box
    fixed m_speed = 0;           // |velocity| at the last computeForces
    Ref<Vector> m_reactNormal;   // scratch of react: normal impulse
    Ref<Vector> m_reactTangent;  // scratch of react: friction impulse
    Ref<Vector> m_velocity;
    Ref<Vector> m_savedVelocity; // velocity at the start of the substep
    // The horizontal box swept by the last integrate, widened by m_radius.
    fixed m_sweepX0 = 0, m_sweepZ0 = 0, m_sweepX1 = 0, m_sweepZ1 = 0;
};
