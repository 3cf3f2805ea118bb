#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/Object.h"

// A small pool of worker threads that share the drawing of one frame with the
// game thread: the terrain's column march, and the 3D view's bands.
//
// run(count, task) calls task(participant, index) once for every index in
// [0, count) and returns when all calls are over. The calling thread takes part
// (participant 0); worker k is participant k. Tasks are handed out one at a time
// from a shared counter, so the split changes from run to run: a task's result
// must depend only on its index, never on who ran it or when.
//
// The workers start on the first run with more than one task (a game that never
// draws the ground starts none) and are joined by stop() or the destructor. A
// worker that cannot be started (the system refused a thread, or memory is out)
// is simply missing: its share runs on the others, at worst all on the caller.
//
// Between runs the workers spin for a short while, then sleep on a condition
// variable; expectWork() wakes sleeping ones ahead of a run that is likely to
// come (the next frame's), so their wake-up overlaps the caller's own work.
//
// Only the game thread calls the pool's operations; its reference count, like
// every object's, is the game thread's alone.
class RenderWorkers : public Object {
public:
    // The most participants a pool has, the caller included.
    static constexpr int32_t kMaxThreads = 16;

    // A pool of `threads` participants in all (clamped to 1 .. kMaxThreads); 1
    // runs everything on the caller. No thread starts here.
    explicit RenderWorkers(int32_t threads);
    // Stops and joins the workers.
    ~RenderWorkers() override;

    // Participants asked for (the caller included); task participants are below it.
    int32_t threads() const { return m_threads; }
    // Workers running now (0 before the first run, and when none could start).
    int32_t startedWorkers() const { return static_cast<int32_t>(m_workers.size()); }
    // Workers asleep now (tests watch the pool go quiet).
    int32_t sleepingWorkers() const { return m_sleeping.load(std::memory_order_relaxed); }
    // Times a sleeping worker was woken by expectWork (tests wait for the wake to land).
    int32_t wakeCount() const { return m_wakes.load(std::memory_order_relaxed); }

    // Runs task(participant, index) for each index in [0, count) and returns
    // when all have run. Must not be called from inside a task.
    template <class Task> void run(int32_t count, Task&& task) {
        struct Bound final : Job {
            explicit Bound(Task& t) : task(t) {}
            void runTask(int32_t participant, int32_t index) override { task(participant, index); }
            Task& task;
        } job(task);
        dispatch(count, job);
    }

    // Says that a run is likely soon: wakes the sleeping workers when the pool
    // ran something since the last call (a pool idle for a frame stays asleep,
    // so menus and a still camera cost no more than a single thread).
    void expectWork();
    // Stops and joins the workers; later runs use the caller alone.
    void stop();

    // How long idle workers spin before they sleep, in microseconds: after a run,
    // and after expectWork woke them.
    void setSpin(int32_t afterRunMicros, int32_t afterWakeMicros);
    // Starts no more than `workers` workers: stands in for a system that refuses
    // threads (tests). Takes effect at the first start.
    void setStartLimit(int32_t workers) { m_startLimit = workers; }

private:
    struct Job {
        virtual void runTask(int32_t participant, int32_t index) = 0;

    protected:
        ~Job() = default;
    };

    void dispatch(int32_t count, Job& job);
    void startWorkers();
    void workerMain(int32_t participant, uint32_t seenGeneration);
    // Claims and runs tasks while some are left; returns the generation last seen.
    uint32_t takeTasks(int32_t participant);
    // Waits for a generation other than `seen`: false when the pool stops.
    bool awaitWork(uint32_t seen);

    // The current run in one word, so that claiming a task and telling which run
    // it belongs to is one atomic step: generation (bits 32-63), task count (bits
    // 16-31), next task index (bits 0-15).
    static constexpr uint64_t pack(uint32_t generation, uint32_t count, uint32_t index) {
        return (static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(count) << 16) | index;
    }
    static constexpr uint32_t generationOf(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
    static constexpr uint32_t countOf(uint64_t w) { return static_cast<uint32_t>(w >> 16) & 0xFFFF; }
    static constexpr uint32_t indexOf(uint64_t w) { return static_cast<uint32_t>(w) & 0xFFFF; }

    int32_t m_threads = 1;
    int32_t m_startLimit = kMaxThreads;
    bool m_startTried = false;
    bool m_ranSinceExpect = false;
    uint32_t m_generation = 0; // the game thread's copy of the latest generation
    std::vector<std::thread> m_workers;

    std::atomic<uint64_t> m_work{0};
    std::atomic<Job*> m_job{nullptr};
    std::atomic<int32_t> m_finished{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<int32_t> m_wakes{0};
    std::atomic<int32_t> m_sleeping{0};
    std::atomic<int32_t> m_spinAfterRun{500};
    std::atomic<int32_t> m_spinAfterWake{4000};
    std::mutex m_sleepLock;
    std::condition_variable m_wakeup;
    uint32_t m_wakeEpoch = 0; // under m_sleepLock: bumped by expectWork
};
