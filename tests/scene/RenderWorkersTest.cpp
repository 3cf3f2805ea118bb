#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/Ref.h"
#include "scene/RenderWorkers.h"

namespace {

// Runs `count` tasks and checks that each ran once, on a participant of the pool.
void expectEachTaskOnce(RenderWorkers& pool, int32_t count) {
    std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
    std::atomic<int32_t> strangers{0};
    pool.run(count, [&](int32_t who, int32_t task) {
        if (who < 0 || who >= pool.threads()) strangers.fetch_add(1);
        runs[static_cast<size_t>(task)].fetch_add(1);
    });
    EXPECT_EQ(strangers.load(), 0);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "task " << i;
}

// Polls `done` for up to ten seconds (a loaded machine schedules threads late).
template <class Check> bool eventually(Check done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(RenderWorkers, EveryTaskRunsOnceWhateverTheThreadsAndCounts) {
    for (int32_t threads : {1, 2, 3, 8, RenderWorkers::kMaxThreads}) {
        Ref<RenderWorkers> pool(new RenderWorkers(threads));
        // Runs back to back, of every size, so that late workers meet the next run.
        for (int32_t round = 0; round < 200; ++round) expectEachTaskOnce(*pool, (round * 37) % 97);
        expectEachTaskOnce(*pool, 5000);
        EXPECT_EQ(pool->startedWorkers(), threads - 1);
    }
    EXPECT_EQ(Ref<RenderWorkers>(new RenderWorkers(0))->threads(), 1);
    EXPECT_EQ(Ref<RenderWorkers>(new RenderWorkers(99))->threads(), RenderWorkers::kMaxThreads);
}

TEST(RenderWorkers, ThreadsStartWithTheFirstWorkThatCanBeShared) {
    Ref<RenderWorkers> pool(new RenderWorkers(4));
    EXPECT_EQ(pool->startedWorkers(), 0);
    expectEachTaskOnce(*pool, 1); // one task: the caller's
    EXPECT_EQ(pool->startedWorkers(), 0);
    expectEachTaskOnce(*pool, 2);
    EXPECT_EQ(pool->startedWorkers(), 3);
    // Stopped, the pool still does its work, on the caller.
    pool->stop();
    EXPECT_EQ(pool->startedWorkers(), 0);
    std::vector<int32_t> who;
    pool->run(6, [&](int32_t participant, int32_t) { who.push_back(participant); });
    EXPECT_EQ(who, std::vector<int32_t>(6, 0));
}

TEST(RenderWorkers, ThreadsTheSystemRefusesLeaveTheWorkToTheOthers) {
    Ref<RenderWorkers> none(new RenderWorkers(8));
    none->setStartLimit(0);
    std::vector<int32_t> who;
    none->run(40, [&](int32_t participant, int32_t) { who.push_back(participant); });
    EXPECT_EQ(none->startedWorkers(), 0);
    EXPECT_EQ(who, std::vector<int32_t>(40, 0));

    Ref<RenderWorkers> some(new RenderWorkers(8));
    some->setStartLimit(2);
    std::atomic<int32_t> highest{0};
    some->run(400, [&](int32_t participant, int32_t) {
        int32_t seen = highest.load();
        while (participant > seen && !highest.compare_exchange_weak(seen, participant)) {
        }
    });
    EXPECT_EQ(some->startedWorkers(), 2);
    EXPECT_LE(highest.load(), 2);
    expectEachTaskOnce(*some, 300);
}

TEST(RenderWorkers, IdleWorkersSleepAndWakeWhenWorkIsExpected) {
    Ref<RenderWorkers> pool(new RenderWorkers(4));
    pool->setSpin(100, 100);
    expectEachTaskOnce(*pool, 8);
    EXPECT_TRUE(eventually([&] { return pool->sleepingWorkers() == 3; }));
    // Expecting work after a run wakes them; they spin, find none, and sleep again.
    const int32_t wakes = pool->wakeCount();
    pool->expectWork();
    EXPECT_TRUE(eventually([&] { return pool->wakeCount() == wakes + 3; }));
    EXPECT_TRUE(eventually([&] { return pool->sleepingWorkers() == 3; }));
    // A pool that ran nothing since the last call stays asleep.
    pool->expectWork();
    EXPECT_EQ(pool->sleepingWorkers(), 3);
    // Sleeping workers take the next run as well.
    expectEachTaskOnce(*pool, 100);
}

} // namespace
