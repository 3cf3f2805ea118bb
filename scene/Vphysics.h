#pragma once
#include <cstdint>

#include "math/V.h"
#include "runtime/Ref.h"
#include "scene/Vphob.h"

// The physics world: the list of live bodies (linked through m_nextBody, newest
// first) and the solver that advances them once per frame.
//
// A step asks every body whether it is still alive (its game logic runs there),
// computes its forces, and integrates in substeps of at most 512 time units.
// After each attempt the contacts are tested; when one is reported before the
// end of the substep, every body goes back to the start of the substep and the
// attempt is repeated with the substep cut at the contact. Game thread only.
class Vphysics : public V {
public:
    ~Vphysics() override;

    // Puts `body` at the front of the list. It must not be in the list already.
    virtual void addBody(Vphob* body);
    // destroyBody on every body in list order, then empties the list.
    virtual void destroyBodies();
    // Whether `body` is in the list; changes nothing.
    virtual bool findBody(Vphob* body);
    // destroyTree on every body but `keep`, then empties the list (keep included:
    // the caller adds it again).
    virtual void removeAllBut(Vphob* keep);
    // Advances the world by `ms` milliseconds (outside 1..200: 200) in time units
    // of ms x 32. Bodies whose update returns false leave the list (they are not
    // destroyed). After more than 1000 shortened attempts in one step the bodies
    // stay at the start of the failing substep and the rest of the time is dropped.
    // Every body is settled at the end. Allocates nothing.
    virtual void step(int32_t ms);

    // The first body of the list, or null.
    Ref<Vphob> m_firstBody;

private:
    // Runs update(t) on every body; keeps those that answer true and computes
    // their forces, unlinks the others.
    void keepLiveBodies(int32_t t);
    // Unlinks `body`, whose predecessor in the walk was `prev` (null at the front).
    void unlink(Vphob* body, Vphob* prev);
    // integrate(s) on every body, then the contact tests: the earliest contact time
    // they report, or s for none.
    int32_t attemptSubstep(int32_t s);
    // Empties the list, clearing every link so that no body keeps another alive.
    void clearList();
};
