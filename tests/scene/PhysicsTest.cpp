#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/Vphob.h"
#include "scene/Vphysics.h"
#include "scene/Vsprite.h"

namespace {

constexpr fixed kOne = 0x8000;
constexpr fixed kGravity = -359834;

// A body that records what the world asks of it and can report contacts.
struct ProbeBody : Vphob {
    std::vector<int32_t> integrated; // t of every integrate call
    std::vector<fixed> startY;       // m_pos y at the start of every integrate call
    std::vector<int32_t> contacts;   // collideWorld reports these times, one per call, then none
    size_t worldCalls = 0;
    bool alwaysContact = false; // collideWorld reports a contact at 0 on every call
    int pairTests = 0;
    int settles = 0;

    void integrate(int32_t t) override {
        integrated.push_back(t);
        startY.push_back(m_pos->y);
        Vphob::integrate(t);
    }
    int32_t collideWorld(int32_t t) override {
        if (alwaysContact) return 0;
        size_t i = worldCalls++;
        return i < contacts.size() ? contacts[i] : t;
    }
    int32_t onCollide(Vphob*, int32_t t) override {
        ++pairTests;
        return t;
    }
    void settle() override { ++settles; }
};

// A world whose bodies hang under one scene root; the tree is dismantled at the
// end so that the two-way links free everything.
class PhysicsTest : public ::testing::Test {
protected:
    ~PhysicsTest() override { root->destroyTree(); }

    template <class T = ProbeBody> Ref<T> addBody(fixed x = 0, fixed y = 0, fixed z = 0) {
        Ref<T> body(new T);
        body->setPosition(x, y, z);
        root->addChild(body.get());
        world->addBody(body.get());
        return body;
    }

    // The bodies of the list, in list order.
    std::vector<Vphob*> bodies() {
        std::vector<Vphob*> list;
        for (Vphob* b = world->m_firstBody.get(); b; b = b->m_nextBody.get()) list.push_back(b);
        return list;
    }

    Ref<Vsprite> root{new Vsprite};
    Ref<Vphysics> world{new Vphysics};
};

const std::vector<int32_t> kFullFrame = {512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 256};

TEST_F(PhysicsTest, FrameTimeIsCutIntoSubstepsOfAtMost512) {
    const struct {
        int32_t ms;
        std::vector<int32_t> substeps;
    } cases[] = {
        {0, kFullFrame}, {500, kFullFrame}, {-3, kFullFrame}, {201, kFullFrame},          {200, kFullFrame},
        {1, {32}},       {16, {512}},       {17, {512, 32}},  {64, {512, 512, 512, 512}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        Ref<ProbeBody> body = addBody();
        world->step(c.ms);
        EXPECT_EQ(body->integrated, c.substeps);
        EXPECT_EQ(body->settles, 1);
        root->destroyTree();
        world->destroyBodies();
    }
}

TEST_F(PhysicsTest, RestingBodySinksByOneSubstepEachFrame) {
    Ref<Vphob> body = addBody<Vphob>();
    world->step(16);
    EXPECT_EQ(body->m_velocity->y, -5623); // fmul(-359834, 512)
    EXPECT_EQ(body->m_y, -88);
    // Below a speed of 0.5 the drag rounds to nothing and the body is stopped again.
    world->step(16);
    EXPECT_GT(body->m_speed, 5600);
    EXPECT_LE(body->m_speed, 5623);
    EXPECT_EQ(body->m_velocity->y, -5623);
    EXPECT_EQ(body->m_y, -176);
    EXPECT_EQ(body->m_pos->y, body->m_y);
}

TEST_F(PhysicsTest, FallingBodyAcceleratesOverAWholeFrame) {
    Ref<Vphob> body = addBody<Vphob>();
    world->step(200);
    EXPECT_EQ(body->m_velocity->y, 12 * -5623 - 2812);
    EXPECT_EQ(body->m_y, -7409);
    EXPECT_EQ(body->m_velocity->x, 0);
    EXPECT_EQ(body->m_velocity->z, 0);
}

TEST_F(PhysicsTest, ComputeForcesAppliesCubicDragAndStopsSlowBodies) {
    const struct {
        fixed vx, vy, gravity;
        fixed speed, accelX, accelY, velocityX;
    } cases[] = {
        {0, 0, kGravity, 0, 0, kGravity, 0},
        {2 * kOne, 0, 0, 2 * kOne, -32, 0, 2 * kOne}, // 2^3 / 8192 = 1/1024
        {4 * kOne, 0, kGravity, 4 * kOne, -256, kGravity, 4 * kOne},
        {-4 * kOne, 0, 0, 4 * kOne, 256, 0, -4 * kOne},
        {16384, 0, kGravity, 16384, -1, kGravity, 16384}, // speed 0.5: k = 1
        {16128, 0, kGravity, 16128, 0, kGravity, 0},      // below 0.5: k = 0, stopped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vx);
        Ref<Vphob> body(new Vphob);
        body->m_gravity = c.gravity;
        body->setVelocity(c.vx, c.vy, 0);
        body->computeForces();
        EXPECT_EQ(body->m_speed, c.speed);
        EXPECT_EQ(body->m_accel->x, c.accelX);
        EXPECT_EQ(body->m_accel->y, c.accelY);
        EXPECT_EQ(body->m_accel->z, 0);
        EXPECT_EQ(body->m_velocity->x, c.velocityX);
    }
}

TEST_F(PhysicsTest, ReactBouncesWithRestitutionAndFriction) {
    const struct {
        const char* name;
        fixed vx, vy;
        fixed restitution, friction;
        bool reacted;
        fixed outX, outY;
    } cases[] = {
        {"parallel", kOne, 0, kOne, kOne, false, kOne, 0},
        {"leaving", kOne / 2, kOne, kOne, kOne, false, kOne / 2, kOne},
        {"inelastic", 0, -kOne, 0, 0, true, 0, 0},
        {"elastic", 0, -kOne, kOne, 0, true, 0, kOne},
        {"half", 0, -kOne, kOne / 2, 0, true, 0, kOne / 2},
        {"sliding", kOne, -kOne, 0, kOne / 2, true, kOne / 2, 0},
        {"friction reverses", kOne, -kOne, 0, 4 * kOne, true, -3 * kOne, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Vphob> body(new Vphob);
        body->setVelocity(c.vx, c.vy, 0);
        EXPECT_EQ(body->react(0, kOne, 0, c.restitution, c.friction), c.reacted);
        EXPECT_EQ(body->m_velocity->x, c.outX);
        EXPECT_EQ(body->m_velocity->y, c.outY);
        EXPECT_EQ(body->m_velocity->z, 0);
        if (!c.reacted) {
            EXPECT_EQ(body->m_reactNormal->lengthSquared64(), 0);
            EXPECT_EQ(body->m_collTangent->lengthSquared64(), 0);
        }
    }
}

TEST_F(PhysicsTest, ReactFrictionOnAWallBrakesTheSlidingAlongIt) {
    // A wall facing +x, hit while sliding along z: the normal part flips, the
    // friction brakes the z motion.
    Ref<Vphob> body(new Vphob);
    body->setVelocity(-kOne, 0, 2 * kOne);
    EXPECT_TRUE(body->react(kOne, 0, 0, kOne, kOne / 4));
    EXPECT_EQ(body->m_collTangent->x, 0);
    EXPECT_EQ(body->m_collTangent->z, -kOne);
    EXPECT_EQ(body->m_velocity->x, kOne);
    EXPECT_EQ(body->m_velocity->z, 2 * kOne - kOne / 2); // j = 2.0, mu = 0.25
}

TEST_F(PhysicsTest, PairsAreTestedOnlyWhenSweptBoxesOverlapStrictly) {
    const struct {
        const char* name;
        fixed ax, avx, bx, bvx;
        fixed bGravity;
        int tests;
    } cases[] = {
        // Radius 1.0 each: boxes that start 2.0 apart touch at 0 while moving apart.
        {"touching, moving apart", -kOne, -kOne, kOne, kOne, kGravity, 0},
        {"overlapping by one unit", -kOne, -kOne, kOne - 1, kOne, kGravity, 1},
        {"far apart, closing", -4 * kOne, kOne, 4 * kOne, -kOne, kGravity, 0},
        {"overlapping, one moves", 0, kOne, kOne, 0, kGravity, 1},
        {"overlapping, neither moves", 0, 0, kOne, 0, kGravity, 0},
        {"overlapping, one without gravity", 0, kOne, kOne, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ProbeBody> a = addBody(c.ax);
        Ref<ProbeBody> b = addBody(c.bx);
        a->m_radius = b->m_radius = kOne;
        a->setVelocity(c.avx, 0, 0);
        b->setVelocity(c.bvx, 0, 0);
        b->m_gravity = c.bGravity;
        world->step(16);
        EXPECT_EQ(a->pairTests + b->pairTests, c.tests);
        EXPECT_EQ(b->pairTests, c.tests); // b is first in the list, so it is asked
        root->destroyTree();
        world->destroyBodies();
    }
}

TEST_F(PhysicsTest, SweptBoxCoversTheSubstepWidenedByTheRadius) {
    Ref<Vphob> body = addBody<Vphob>(kOne, 0, 2 * kOne);
    body->m_gravity = 0;
    body->m_radius = kOne / 4;
    body->setVelocity(-64 * kOne, 0, 64 * kOne); // 1.0 per substep of 512
    world->step(16);
    // The drag takes a little off the full 1.0.
    fixed dx = body->m_x - kOne;
    EXPECT_LT(dx, 0);
    EXPECT_GT(dx, -kOne);
    EXPECT_EQ(body->m_sweepX0, body->m_x - kOne / 4);
    EXPECT_EQ(body->m_sweepX1, kOne + kOne / 4);
    EXPECT_EQ(body->m_sweepZ0, 2 * kOne - kOne / 4);
    EXPECT_EQ(body->m_sweepZ1, body->m_z + kOne / 4);
}

TEST_F(PhysicsTest, ContactMidSubstepRewindsEveryBodyAndRetriesShorter) {
    Ref<ProbeBody> other = addBody();
    Ref<ProbeBody> body = addBody();
    body->contacts = {200};
    world->step(16);
    const std::vector<int32_t> expected = {512, 200, 312};
    EXPECT_EQ(body->integrated, expected);
    EXPECT_EQ(other->integrated, expected);
    // The retry starts where the rejected attempt started.
    EXPECT_EQ(body->startY[0], 0);
    EXPECT_EQ(body->startY[1], 0);
    EXPECT_LT(body->startY[2], 0);

    // The same motion without the rejected attempt ends at the same place.
    Ref<Vphob> twin(new Vphob);
    twin->computeForces();
    twin->saveState();
    twin->integrate(200);
    twin->saveState();
    twin->integrate(312);
    EXPECT_EQ(body->m_pos->y, twin->m_pos->y);
    EXPECT_EQ(body->m_velocity->y, twin->m_velocity->y);
    EXPECT_EQ(other->m_pos->y, twin->m_pos->y);
}

TEST_F(PhysicsTest, ContactAtTimeZeroStillAdvancesOneUnit) {
    Ref<ProbeBody> body = addBody();
    body->contacts = {0, 0};
    world->step(1); // 32 units
    const std::vector<int32_t> expected = {32, 1, 31};
    EXPECT_EQ(body->integrated, expected);
}

TEST_F(PhysicsTest, EndlessContactsAreCutAfter1000Retries) {
    Ref<ProbeBody> body = addBody();
    body->alwaysContact = true;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        body->integrated.clear();
        world->step(200);
        // Each substep: a rejected 512, then one unit that stands (a contact at 0
        // still moves by 1). The 1001st rejection ends the frame.
        ASSERT_EQ(body->integrated.size(), 2001u);
        int32_t advanced = 0;
        for (size_t i = 0; i < body->integrated.size(); ++i) {
            EXPECT_EQ(body->integrated[i], i % 2 == 0 ? 512 : 1);
            if (i % 2 == 1) advanced += body->integrated[i];
        }
        EXPECT_EQ(advanced, 1000);
        // The body stays at the start of the failing substep.
        EXPECT_EQ(body->m_pos->y, body->m_savedPos->y);
        EXPECT_EQ(body->m_y, body->m_savedPos->y);
        EXPECT_EQ(body->startY.back(), body->m_y);
        EXPECT_EQ(body->settles, frame + 1);
    }
}

TEST_F(PhysicsTest, DetachedBodyLeavesTheListAtTheNextStep) {
    for (int gone = 0; gone < 3; ++gone) {
        SCOPED_TRACE(gone);
        Ref<ProbeBody> added[3] = {addBody(), addBody(), addBody()};
        std::vector<Vphob*> list = bodies(); // newest first
        ASSERT_EQ(list.size(), 3u);
        Ref<Vphob> leaving(list[gone]);
        leaving->detach();
        EXPECT_TRUE(world->findBody(leaving.get())); // still listed until the step
        world->step(16);
        list.erase(list.begin() + gone);
        EXPECT_EQ(bodies(), list);
        EXPECT_FALSE(world->findBody(leaving.get()));
        EXPECT_EQ(leaving->m_nextBody, nullptr);
        // Leaving the list does not destroy it, and it was not moved.
        EXPECT_EQ(leaving->count(), 2);
        EXPECT_EQ(leaving->m_y, 0);
        root->destroyTree();
        world->destroyBodies();
    }
}

// A body that adds a new body in front of the list from its update and leaves
// in the same update (a vehicle firing as it is destroyed).
struct SpawningBody : Vphob {
    Vphysics* world = nullptr;
    Ref<Vphob> spawn;
    bool update(int32_t) override {
        world->addBody(spawn.get());
        return false;
    }
};

TEST_F(PhysicsTest, BodyLeavingAfterAddingAnotherKeepsTheNewOne) {
    Ref<ProbeBody> old = addBody();
    Ref<SpawningBody> spawner = addBody<SpawningBody>();
    spawner->world = world.get();
    spawner->spawn = new ProbeBody;
    root->addChild(spawner->spawn.get());
    world->step(16);
    const std::vector<Vphob*> expected = {spawner->spawn.get(), old.get()};
    EXPECT_EQ(bodies(), expected);
}

TEST_F(PhysicsTest, RemoveAllButDismantlesEveryOtherBody) {
    Ref<ProbeBody> a = addBody(), keep = addBody(), c = addBody();
    for (Vphob* b : {a.get(), keep.get(), c.get()}) {
        Ref<Vsprite> part(new Vsprite);
        b->addChild(part.get());
    }
    world->removeAllBut(keep.get());
    EXPECT_EQ(world->m_firstBody, nullptr);
    EXPECT_EQ(a->m_firstChild, nullptr);
    EXPECT_EQ(c->m_firstChild, nullptr);
    EXPECT_NE(keep->m_firstChild, nullptr);
    EXPECT_TRUE(keep->hasParent());
    for (Vphob* b : {a.get(), keep.get(), c.get()}) EXPECT_EQ(b->m_nextBody, nullptr);

    world->addBody(keep.get());
    world->destroyBodies();
    EXPECT_EQ(world->m_firstBody, nullptr);
    EXPECT_EQ(keep->m_firstChild, nullptr);
}

TEST_F(PhysicsTest, RollTurnsAboutTheAxisAcrossTheMotion) {
    Ref<Vphob> body(new Vphob);
    body->m_rollFactor = kOne;
    body->m13 = 5 * kOne; // translation is left alone
    body->roll(512);
    EXPECT_EQ(body->m0, kOne); // at rest: no change
    EXPECT_EQ(body->m_orientation->w, kOne);

    body->setVelocity(kOne, 0, 0);
    body->roll(512);
    // Spin (0, 0, 2.0): a small turn about z only.
    EXPECT_EQ(body->m_spin->z, 2 * kOne);
    EXPECT_EQ(body->m_orientation->x, 0);
    EXPECT_EQ(body->m_orientation->y, 0);
    EXPECT_GT(body->m_orientation->z, 0);
    EXPECT_LT(body->m0, kOne);
    EXPECT_EQ(body->m0, body->m5);
    EXPECT_EQ(body->m1, -body->m4);
    EXPECT_LT(body->m1, 0);
    EXPECT_EQ(body->m2, 0);
    EXPECT_EQ(body->m8, 0);
    EXPECT_EQ(body->m13, 5 * kOne);
}

} // namespace
