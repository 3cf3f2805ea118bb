#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "scene/Viewport.h"

namespace {

// The UI thread queues keys while the game thread takes them. The producer never
// runs more than the ring's nine codes ahead, so every code must arrive once and
// in order; held bits are toggled alongside to exercise the shared bit words.
TEST(ViewportKeyRing, ProducerAndConsumerThreadsLoseAndDuplicateNothing) {
    Ref<Viewport> viewport(new Viewport);
    constexpr int32_t kCount = 200000;
    std::atomic<int32_t> consumed{0};

    std::thread producer([&] {
        for (int32_t i = 0; i < kCount; ++i) {
            while (i - consumed.load(std::memory_order_acquire) >= 9) std::this_thread::yield();
            int32_t code = i % 120 + 1; // 1..120: codes above 57 are queued but never held
            viewport->keyDown(code);
            viewport->keyUp(code);
        }
    });

    int32_t received = 0;
    bool inOrder = true;
    while (received < kCount) {
        int32_t code = viewport->nextKey();
        if (code == 0) {
            std::this_thread::yield();
            continue;
        }
        if (code != received % 120 + 1) inOrder = false;
        viewport->isKeyDown(code); // a concurrent read of the bit words
        ++received;
        consumed.store(received, std::memory_order_release);
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kCount);
    EXPECT_FALSE(viewport->hasKey());
    for (int32_t k = 0; k <= 57; ++k) EXPECT_FALSE(viewport->isKeyDown(k)) << k;
}

// Without back-pressure the ring drops codes when full, but what arrives is a
// strictly increasing subsequence of what was sent.
TEST(ViewportKeyRing, AFloodingProducerOnlyLosesCodes) {
    Ref<Viewport> viewport(new Viewport);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int32_t code = 1; code <= 127; ++code) viewport->pushKey(code);
        done.store(true, std::memory_order_release);
    });
    int32_t last = 0;
    bool increasing = true;
    for (;;) {
        bool finished = done.load(std::memory_order_acquire);
        int32_t code = viewport->nextKey();
        if (code != 0) {
            increasing = increasing && code > last;
            last = code;
        } else if (finished) {
            break;
        }
    }
    producer.join();
    EXPECT_TRUE(increasing);
    EXPECT_GT(last, 0);
}

} // namespace
