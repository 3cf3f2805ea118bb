#pragma once
#include <cstdint>

// The one allocator every object and data block comes from.
//
// allocZeroed returns a block of `size` zero bytes, or null. When the C library
// cannot give the block, the low-memory hook (installed by the image library,
// which can drop cached pictures) is asked to release at least `size` bytes and
// the request is retried for as long as the hook reports success. A request of
// kUnrepresentableSize stands for a size that cannot be represented: it is never
// granted, so it drains the hook and then yields null. Blocks go back with free().
void* allocZeroed(uint32_t size);

// The marker size that array creation asks for when its byte count overflows.
inline constexpr uint32_t kUnrepresentableSize = 0xFFFFFFFFu;

// Called by allocZeroed when memory runs short: returns 1 when at least `size`
// bytes were released (try again), 0 when nothing more can be freed.
using LowMemoryHook = int (*)(int32_t size);

// Installs the hook (null removes it). Returns the hook that was installed before.
LowMemoryHook setLowMemoryHook(LowMemoryHook hook);

// Ends the program in an orderly way when an object cannot be allocated at all:
// one line on stderr naming the size, then exit status 70. Never returns.
[[noreturn]] void fatalOutOfMemory(uint64_t size);
