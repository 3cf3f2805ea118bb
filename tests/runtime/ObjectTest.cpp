/*
 * These tests pin down reference counting, shared arrays and zeroed allocation. Probe bumps a
 * caller's counter in its destructor, so a test reads both the live count and the moment of death;
 * the inner blocks exist to end Ref lifetimes before the final check. Array copies share one count
 * cell along with their elements. The allocator test swaps in a global hook and restores it.
 */
#include <gtest/gtest.h>

#include "runtime/CountedArray.h"
#include "runtime/Object.h"
#include "runtime/Ref.h"

namespace {

// Counts destructions so tests can see exactly when an object dies.
struct Probe : Object {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};

TEST(Ref, CountsCopiesAndFreesAtZero) {
    int deaths = 0;
    auto* raw = new Probe(&deaths);
    // A new object starts at zero; the Ref built from the raw pointer takes the first reference.
    EXPECT_EQ(raw->count(), 0);
    {
        Ref<Probe> a(raw);
        EXPECT_EQ(raw->count(), 1);
        Ref<Probe> b = a;
        EXPECT_EQ(raw->count(), 2);
        b = nullptr;
        EXPECT_EQ(raw->count(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, SelfAssignmentKeepsTheOnlyReferenceAlive) {
    int deaths = 0;
    Ref<Probe> a(new Probe(&deaths));
    Ref<Probe>& alias = a;
    a = alias;
    // Releasing before retaining would take the count from 1 to 0 and destroy the object being
    // assigned.
    a.assign(a.get());
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a->count(), 1);
}

TEST(CountedArray, EmptyArrayAllocatesNothing) {
    IntArray empty = IntArray::create(0);
    EXPECT_EQ(empty.cell, nullptr);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length, 0);
    IntArray copy = empty; // copying and dropping the empty array does nothing
    EXPECT_EQ(copy.cell, nullptr);
}

TEST(CountedArray, CopiesShareElementsAndTheCountCell) {
    ShortArray a = ShortArray::create(4);
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(a[3], 0);
    ShortArray b = a;
    EXPECT_EQ(*a.cell, 2);
    b[2] = 77;
    EXPECT_EQ(a[2], 77);
    b = b; // self-assignment changes nothing
    EXPECT_EQ(*a.cell, 2);
    b = ShortArray();
    EXPECT_EQ(*a.cell, 1);
}

TEST(CountedArray, UnrepresentableSizesFailWithLengthKept) {
    struct Case {
        int32_t n;
    };
    // 0x40000000 four-byte elements need 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
    for (Case c : {Case{-1}, Case{0x40000000}, Case{0x7FFFFFFF}}) {
        IntArray a = IntArray::create(c.n);
        EXPECT_EQ(a.data, nullptr) << c.n;
        EXPECT_EQ(a.length, c.n);
    }
    ShortArray negative = ShortArray::create(-5);
    EXPECT_EQ(negative.data, nullptr);
    RefArray<Object> huge = RefArray<Object>::create(0x3FFFFFFF);
    EXPECT_EQ(huge.data, nullptr);
}

TEST(RefArray, DroppingTheLastCopyDropsEachElementOnce) {
    int deaths = 0;
    {
        RefArray<Probe> a = RefArray<Probe>::create(3);
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(a[i]);
        a[0] = new Probe(&deaths);
        a[2] = new Probe(&deaths);
        RefArray<Probe> b = a;
        a = RefArray<Probe>();
        EXPECT_EQ(deaths, 0);
        // Copying the array raised the shared cell, not each element's own count.
        EXPECT_EQ(b[0]->count(), 1);
    }
    // Three slots but two deaths: a[1] stayed null, so the drop must tolerate empty elements.
    EXPECT_EQ(deaths, 2);
}

int g_hookCalls = 0;
int refusingHook(int32_t) {
    ++g_hookCalls;
    return g_hookCalls < 3 ? 1 : 0; // "freed" twice, then nothing left
}

TEST(Allocator, RetriesThroughTheLowMemoryHookThenFails) {
    LowMemoryHook old = setLowMemoryHook(refusingHook);
    g_hookCalls = 0;
    EXPECT_EQ(allocZeroed(kUnrepresentableSize), nullptr);
    // Answers 1, 1, 0: each nonzero answer earns another attempt, and the zero ends the loop.
    EXPECT_EQ(g_hookCalls, 3);
    setLowMemoryHook(old);
    auto* block = static_cast<unsigned char*>(allocZeroed(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
    std::free(block);
}

} // namespace
