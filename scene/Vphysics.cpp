#include "scene/Vphysics.h"

namespace {

constexpr int32_t kMaxFrameMs = 200;
constexpr int32_t kMaxSubstep = 512; // 15.6 ms: bounds how far a body moves between contact tests
constexpr int32_t kMaxRetries = 1000;

bool movesHorizontally(const Vphob* b) {
    return b->m_velocity->x != 0 || b->m_velocity->z != 0;
}

// Strict overlap: boxes that only touch do not meet.
bool sweptBoxesOverlap(const Vphob* a, const Vphob* b) {
    fixed x0 = a->m_sweepX0 > b->m_sweepX0 ? a->m_sweepX0 : b->m_sweepX0;
    fixed x1 = a->m_sweepX1 < b->m_sweepX1 ? a->m_sweepX1 : b->m_sweepX1;
    fixed z0 = a->m_sweepZ0 > b->m_sweepZ0 ? a->m_sweepZ0 : b->m_sweepZ0;
    fixed z1 = a->m_sweepZ1 < b->m_sweepZ1 ? a->m_sweepZ1 : b->m_sweepZ1;
    return x0 < x1 && z0 < z1;
}

} // namespace

Vphysics::~Vphysics() {
    clearList();
}

void Vphysics::addBody(Vphob* body) {
    body->m_nextBody = m_firstBody;
    m_firstBody = body;
}

void Vphysics::destroyBodies() {
    for (Ref<Vphob> b = m_firstBody; b; b = b->m_nextBody) b->destroyBody();
    clearList();
}

bool Vphysics::findBody(Vphob* body) {
    for (Vphob* b = m_firstBody.get(); b; b = b->m_nextBody.get()) {
        if (b == body) return true;
    }
    return false;
}

void Vphysics::removeAllBut(Vphob* keep) {
    for (Ref<Vphob> b = m_firstBody; b; b = b->m_nextBody) {
        if (b != keep) b->destroyTree();
    }
    clearList();
}

void Vphysics::clearList() {
    Ref<Vphob> b = std::move(m_firstBody);
    while (b) b = std::move(b->m_nextBody);
}

void Vphysics::unlink(Vphob* body, Vphob* prev) {
    // An update may have put new bodies in front of the list (a tank firing a
    // shell): then the body at the front of the walk has a predecessor after all.
    Ref<Vphob>* link = prev ? &prev->m_nextBody : &m_firstBody;
    if (link->get() != body) {
        link = &m_firstBody;
        while (*link && link->get() != body) link = &(*link)->m_nextBody;
        if (!*link) return;
    }
    Ref<Vphob> next = std::move(body->m_nextBody);
    *link = std::move(next);
}

void Vphysics::keepLiveBodies(int32_t t) {
    Ref<Vphob> prev;
    Ref<Vphob> b = m_firstBody;
    while (b) {
        if (b->update(t)) {
            b->computeForces();
            prev = b;
            b = b->m_nextBody;
        } else {
            Ref<Vphob> next = b->m_nextBody;
            unlink(b.get(), prev.get());
            b = std::move(next);
        }
    }
}

int32_t Vphysics::attemptSubstep(int32_t s) {
    for (Vphob* b = m_firstBody.get(); b; b = b->m_nextBody.get()) b->integrate(s);
    int32_t d = s;
    for (Vphob* a = m_firstBody.get(); a; a = a->m_nextBody.get()) {
        if (a->m_gravity == 0) continue;
        for (Vphob* b = a->m_nextBody.get(); b; b = b->m_nextBody.get()) {
            // The box test first: it reads only the bodies themselves.
            if (b->m_gravity == 0 || !sweptBoxesOverlap(a, b)) continue;
            if (!movesHorizontally(a) && !movesHorizontally(b)) continue;
            int32_t c = a->onCollide(b, s);
            if (c < d) d = c;
        }
        int32_t c = a->collideWorld(s);
        if (c < d) d = c;
    }
    return d;
}

void Vphysics::step(int32_t ms) {
    if (ms < 1 || ms > kMaxFrameMs) ms = kMaxFrameMs;
    int32_t remaining = ms << 5;
    keepLiveBodies(remaining);

    int32_t retries = 0; // shared by every substep of this step
    while (remaining > 0) {
        int32_t s = remaining < kMaxSubstep ? remaining : kMaxSubstep;
        for (Vphob* b = m_firstBody.get(); b; b = b->m_nextBody.get()) b->saveState();
        for (;;) {
            int32_t d = attemptSubstep(s);
            // A contact at the very start (or reported before it) still advances one unit.
            if (d < 1) d = 1;
            if (d >= s) {
                remaining -= s;
                break;
            }
            for (Vphob* b = m_firstBody.get(); b; b = b->m_nextBody.get()) b->restoreState();
            if (++retries > kMaxRetries) {
                remaining = 0; // endless ping-pong: stay restored and drop the rest of the frame
                break;
            }
            s = d;
        }
    }

    for (Vphob* b = m_firstBody.get(); b; b = b->m_nextBody.get()) b->settle();
}
