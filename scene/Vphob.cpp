/*
 * Moves one physics body through a frame: gravity and speed-dependent drag become an acceleration,
 * which integrate turns into velocity and position for each substep. saveState has to run before
 * integrate, because the saved position is both the point restoreState goes back to and one end of
 * the swept box. The node's own position and m_pos describe the same place, so integrate and
 * restoreState write both. Contact times come from overrides, and react changes the velocity after
 * a hit.
 */
#include "scene/Vphob.h"

namespace {

constexpr fixed kDefaultGravity = -359834; // about -10.98 units per second squared

fixed minFixed(fixed a, fixed b) {
    return a < b ? a : b;
}
fixed maxFixed(fixed a, fixed b) {
    return a > b ? a : b;
}

} // namespace

Vphob::Vphob()
    : m_accel(new Vector), m_spin(new Vector), m_collNormal(new Vector), m_collTangent(new Vector),
      m_work(new Vector), m_gravity(kDefaultGravity), m_pos(new Vector), m_savedPos(new Vector),
      m_orientation(new Vquaternion), m_spinStep(new Vquaternion), m_reactNormal(new Vector),
      m_reactTangent(new Vector), m_velocity(new Vector), m_savedVelocity(new Vector) {}

// The members release their references in reverse order of declaration.
Vphob::~Vphob() = default;

void Vphob::computeForces() {
    fixed s = m_velocity->length();
    // Stored before the slow-speed stop below, so a body stopped here still shows its old speed
    // until the next call.
    m_speed = s;
    if (s == 0) {
        m_work->setXyz(0, m_gravity, 0);
    } else {
        // |v|^2 / 8192 in fixed units; 0 below a speed of 0.5.
        fixed k = static_cast<int32_t>((static_cast<int64_t>(s) * s) >> 28);
        if (k != 0) {
            // At speed 10.0, s is 327680 and k is 400, so the drag is 10 * 400 / 32768, about
            // 0.12.
            m_work->copyFrom(m_velocity.get());
            m_work->negate();
            m_work->scale(k);
        } else {
            m_work->setXyz(0, 0, 0);
            m_velocity->setXyz(0, 0, 0);
        }
        m_work->addXyz(0, m_gravity, 0);
    }
    m_accel->copyFrom(m_work.get());
}

bool Vphob::react(fixed nx, fixed ny, fixed nz, fixed restitution, fixed friction) {
    m_collNormal->setXyz(nx, ny, nz);
    fixed vn = m_velocity->dot(m_collNormal.get());
    if (vn >= 0) return false;
    // vn is negative here, so j is positive: vn = -2.0 with restitution 0.5 gives j = 3.0 and a
    // new normal speed of +1.0.
    fixed j = -fmul(restitution + kFixedOne, vn);
    m_reactNormal->copyFrom(m_collNormal.get());
    m_reactNormal->scale(j);
    m_velocity->add(m_reactNormal.get());
    // (n x v) x n is the tangential part of v; negated and normalised it points against the sliding.
    m_collTangent->setCross(m_collNormal.get(), m_velocity.get());
    m_collTangent->setCross(m_collTangent.get(), m_collNormal.get());
    m_collTangent->negate();
    m_collTangent->normalize();
    // A head-on hit leaves nothing sliding, so the normal impulse is the whole response.
    if (m_velocity->dot(m_collTangent.get()) == 0) return true;
    m_reactTangent->copyFrom(m_collTangent.get());
    m_reactTangent->scale(fmul(j, friction));
    m_velocity->add(m_reactTangent.get());
    return true;
}

int32_t Vphob::collideWorld(int32_t t) {
    return t;
}

int32_t Vphob::onCollide(Vphob*, int32_t t) {
    return t;
}

void Vphob::idleHook() {}

void Vphob::destroyBody() {
    destroyTree();
}

fixed Vphob::distanceTo(Vsprite* other) {
    return fdist(m_x - other->m_x, m_z - other->m_z);
}

Ref<Vector> Vphob::getPos() {
    return m_pos;
}

void Vphob::settle() {}

bool Vphob::update(int32_t) {
    return hasParent();
}

void Vphob::setPos(fixed x, fixed y, fixed z) {
    m_pos->setXyz(x, y, z);
}

void Vphob::placeAt(fixed x, fixed y, fixed z) {
    setPosition(x, y, z);
    setPos(x, y, z);
}

void Vphob::setVelocity(fixed x, fixed y, fixed z) {
    m_velocity->setXyz(x, y, z);
}

// m_accel and the orientation are not rolled back, so a repeated attempt uses the same forces.
void Vphob::restoreState() {
    m_pos->copyFrom(m_savedPos.get());
    setPosition(m_pos->x, m_pos->y, m_pos->z);
    m_velocity->copyFrom(m_savedVelocity.get());
}

void Vphob::saveState() {
    m_pos->setXyz(m_x, m_y, m_z);
    m_savedPos->copyFrom(m_pos.get());
    m_savedVelocity->copyFrom(m_velocity.get());
}

void Vphob::integrate(int32_t t) {
    m_velocity->addScaled(m_accel.get(), t);
    m_pos->addScaled(m_velocity.get(), t);
    setPosition(m_pos->x, m_pos->y, m_pos->z);
    fixed r = m_radius;
    // Moving from x = 1.0 to 3.0 with radius 0.5 gives 0.5 to 3.5, whichever way the body went.
    m_sweepX0 = minFixed(m_savedPos->x, m_pos->x) - r;
    m_sweepX1 = maxFixed(m_savedPos->x, m_pos->x) + r;
    m_sweepZ0 = minFixed(m_savedPos->z, m_pos->z) - r;
    m_sweepZ1 = maxFixed(m_savedPos->z, m_pos->z) + r;
}

void Vphob::roll(int32_t t) {
    const Vector& v = *m_velocity;
    if (v.x == 0 && v.z == 0) return;
    // The spin axis is horizontal and perpendicular to the motion. The shift doubles the value and
    // goes through unsigned because the product may be negative.
    m_spin->setXyz(static_cast<int32_t>(static_cast<uint32_t>(fmul(m_rollFactor, -v.z)) << 1), 0,
                   static_cast<int32_t>(static_cast<uint32_t>(fmul(m_rollFactor, v.x)) << 1));
    m_spinStep->setProduct(m_orientation.get(), m_spin.get());
    m_spinStep->scale(t);
    m_orientation->add(m_spinStep.get());
    // Adding the step changes the quaternion's length; without this the error would build up in
    // the matrix.
    m_orientation->normalize();
    m_orientation->toMatrix(this);
}
