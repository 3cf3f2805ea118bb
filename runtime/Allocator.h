#pragma once
#include <cstddef>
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

// The same retry for a block that is not zeroed, aligned to `alignment` (0 for
// malloc's own alignment, otherwise a power of two). The global operator new of
// the program (runtime/OperatorNew.cpp) takes its memory here. A block of 2 MB
// or more is aligned to 2 MB, rounded up to whole 2 MB and advised to be backed
// by huge pages. Null when the hook can free nothing more. Blocks go back with free().
void* allocRetrying(std::size_t size, std::size_t alignment);

// The marker size that array creation asks for when its byte count overflows.
inline constexpr uint32_t kUnrepresentableSize = 0xFFFFFFFFu;

// Called by allocZeroed when memory runs short: returns 1 when at least `size`
// bytes were released (try again), 0 when nothing more can be freed.
using LowMemoryHook = int (*)(int32_t size);

// Installs the hook (null removes it). Returns the hook that was installed before.
// The hook belongs to the thread that installs it (the game thread, whose image
// library it empties): an allocation that fails on any other thread does not
// call it and fails at once.
LowMemoryHook setLowMemoryHook(LowMemoryHook hook);

// Ends the program in an orderly way when an object cannot be allocated at all:
// one line on stderr naming the size (left out when 0: the C library failed for
// want of memory inside a call of its own), then exit status 70. Never returns.
[[noreturn]] void fatalOutOfMemory(uint64_t size);
