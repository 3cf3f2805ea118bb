#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <thread>
#include <vector>

#include "runtime/Allocator.h"

namespace {

// A size malloc always refuses (far past any address space), but below the
// limits at which the standard library refuses on its own.
constexpr std::size_t kRefusedSize = std::size_t{1} << 62;

int g_hookCalls = 0;
int drainedHook(int32_t) {
    ++g_hookCalls;
    return 0; // nothing more to free
}

// Where a new block is kept, so that the compiler cannot leave the allocation out.
int* volatile g_kept = nullptr;

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true; // the sanitizers report a refused size themselves instead of returning null
#else
    return false;
#endif
}

TEST(OperatorNew, NothrowFormsReturnNullAfterAskingTheHookOnItsOwnThreadOnly) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizer owns malloc";
    LowMemoryHook old = setLowMemoryHook(drainedHook);
    g_hookCalls = 0;
    EXPECT_EQ(::operator new(kRefusedSize, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](kRefusedSize, std::nothrow), nullptr);
    EXPECT_EQ(::operator new (kRefusedSize, std::align_val_t{64}, std::nothrow), nullptr);
    EXPECT_EQ(g_hookCalls, 3);
    // On another thread the hook, which belongs to the game thread, is left alone.
    void* elsewhere = &g_hookCalls;
    std::thread([&] { elsewhere = ::operator new(kRefusedSize, std::nothrow); }).join();
    EXPECT_EQ(elsewhere, nullptr);
    EXPECT_EQ(g_hookCalls, 3);
    setLowMemoryHook(old);
}

TEST(OperatorNew, AlignedFormsKeepTheirAlignment) {
    for (std::size_t alignment : {32u, 256u, 4096u}) {
        void* block = ::operator new (100, std::align_val_t{alignment});
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
        ::operator delete (block, std::align_val_t{alignment});
        void* array = ::operator new[](100, std::align_val_t{alignment}, std::nothrow);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % alignment, 0u) << alignment;
        ::operator delete[](array, std::align_val_t{alignment});
    }
}

TEST(OperatorNewDeath, ContainersThatCannotGrowStopWithTheOutOfMemoryLine) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizer owns malloc";
    EXPECT_EXIT(
        {
            setLowMemoryHook([](int32_t) {
                std::fputs("[hook]\n", stderr);
                return 0;
            });
            std::vector<char> bytes;
            bytes.reserve(kRefusedSize);
        },
        testing::ExitedWithCode(70),
        "^\\[hook\\]\nkorvane: out of memory \\(could not allocate 4611686018427387904 bytes\\); "
        "stopping\n$");
    EXPECT_EXIT(g_kept = new int[kRefusedSize / sizeof(int)], testing::ExitedWithCode(70), "out of memory");
}

} // namespace
