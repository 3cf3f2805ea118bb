#include "scene/RenderWorkers.h"

#include <chrono>
#include <new>
#include <system_error>

namespace {
// A hint to the processor inside a spin loop.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

using Clock = std::chrono::steady_clock;
} // namespace

RenderWorkers::RenderWorkers(int32_t threads) {
    m_threads = threads < 1 ? 1 : threads > kMaxThreads ? kMaxThreads : threads;
}

RenderWorkers::~RenderWorkers() {
    stop();
}

void RenderWorkers::setSpin(int32_t afterRunMicros, int32_t afterWakeMicros) {
    m_spinAfterRun.store(afterRunMicros < 0 ? 0 : afterRunMicros, std::memory_order_relaxed);
    m_spinAfterWake.store(afterWakeMicros < 0 ? 0 : afterWakeMicros, std::memory_order_relaxed);
}

void RenderWorkers::startWorkers() {
    m_startTried = true;
    const int32_t wanted = m_threads - 1 < m_startLimit ? m_threads - 1 : m_startLimit;
    const uint32_t seen = generationOf(m_work.load(std::memory_order_relaxed));
    for (int32_t k = 1; k <= wanted; ++k) {
        // A refused thread leaves the pool smaller; the work still gets done.
        try {
            m_workers.emplace_back(&RenderWorkers::workerMain, this, k, seen);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

void RenderWorkers::stop() {
    if (m_workers.empty()) return;
    {
        std::lock_guard lock(m_sleepLock);
        m_stopping.store(true, std::memory_order_seq_cst);
    }
    m_wakeup.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
}

void RenderWorkers::expectWork() {
    if (!m_ranSinceExpect) return;
    m_ranSinceExpect = false;
    if (m_sleeping.load(std::memory_order_seq_cst) == 0) return;
    {
        std::lock_guard lock(m_sleepLock);
        ++m_wakeEpoch;
    }
    m_wakeup.notify_all();
}

void RenderWorkers::dispatch(int32_t count, Job& job) {
    if (count <= 0) return;
    if (count > 0xFFFF) count = 0xFFFF; // what the run word holds; no caller comes near it
    if (m_threads > 1 && count > 1 && !m_startTried && !m_stopping.load(std::memory_order_relaxed))
        startWorkers();
    if (m_workers.empty() || count == 1) {
        for (int32_t i = 0; i < count; ++i) job.runTask(0, i);
        return;
    }
    m_ranSinceExpect = true;
    m_job.store(&job, std::memory_order_relaxed);
    m_finished.store(0, std::memory_order_relaxed);
    // Publishing the run word releases the job and the reset count to whoever claims a task.
    m_work.store(pack(++m_generation, static_cast<uint32_t>(count), 0), std::memory_order_seq_cst);
    // A worker going to sleep counts itself before it looks at the run word, both in
    // one total order with the store above: it sees the run, or the run sees it.
    if (m_sleeping.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard lock(m_sleepLock); }
        m_wakeup.notify_all();
    }
    takeTasks(0);
    // What is left are tasks the workers are running now; a worker the system put
    // aside gets the processor back sooner when the caller yields now and then.
    for (uint32_t turn = 1; m_finished.load(std::memory_order_acquire) < count; ++turn) {
        if ((turn & 4095) == 0)
            std::this_thread::yield();
        else
            cpuRelax();
    }
}

uint32_t RenderWorkers::takeTasks(int32_t participant) {
    uint64_t w = m_work.load(std::memory_order_acquire);
    for (;;) {
        if (indexOf(w) >= countOf(w)) return generationOf(w);
        // The claim names the run too: it fails if a new run replaced this one.
        if (!m_work.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // The run cannot end before this task does, so its job is still the current one.
        m_job.load(std::memory_order_relaxed)->runTask(participant, static_cast<int32_t>(indexOf(w)));
        m_finished.fetch_add(1, std::memory_order_release);
        w = m_work.load(std::memory_order_acquire);
    }
}

bool RenderWorkers::awaitWork(uint32_t seen) {
    int32_t spinMicros = m_spinAfterRun.load(std::memory_order_relaxed);
    for (;;) {
        // Spin first: a run that comes soon is taken at once.
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(spinMicros);
        for (uint32_t turn = 1;; ++turn) {
            if (m_stopping.load(std::memory_order_relaxed)) return false;
            if (generationOf(m_work.load(std::memory_order_acquire)) != seen) return true;
            if ((turn & 63) == 0 && Clock::now() >= until) break;
            cpuRelax();
        }
        // Then sleep until a run, a stop or expectWork.
        std::unique_lock lock(m_sleepLock);
        const uint32_t epoch = m_wakeEpoch;
        m_sleeping.fetch_add(1, std::memory_order_seq_cst);
        while (!m_stopping.load(std::memory_order_seq_cst) &&
               generationOf(m_work.load(std::memory_order_seq_cst)) == seen && m_wakeEpoch == epoch)
            m_wakeup.wait(lock);
        // A sleep that outlasted an expectWork counts as woken by it, even when the
        // worker finds a run that was already on its way. The wake is counted after
        // the worker leaves the sleeping count, so whoever sees every wake sees the
        // sleepers gone too.
        m_sleeping.fetch_sub(1, std::memory_order_seq_cst);
        if (m_wakeEpoch != epoch) m_wakes.fetch_add(1, std::memory_order_relaxed);
        if (m_stopping.load(std::memory_order_relaxed)) return false;
        if (generationOf(m_work.load(std::memory_order_acquire)) != seen) return true;
        spinMicros = m_spinAfterWake.load(std::memory_order_relaxed); // woken ahead of a run
    }
}

void RenderWorkers::workerMain(int32_t participant, uint32_t seenGeneration) {
    while (awaitWork(seenGeneration)) seenGeneration = takeTasks(participant);
}
