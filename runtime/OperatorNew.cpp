// The program's global operator new and delete. Every allocation that does not
// come from allocZeroed (the standard containers and strings of the shell, the
// readers' scratch vectors, the libraries' own) goes through allocRetrying, so a
// failure first asks the low-memory hook to release cached pictures, as
// allocZeroed does. When nothing more can be had, the throwing forms end the
// program with fatalOutOfMemory (the one "out of memory" line, status 70)
// instead of throwing std::bad_alloc: the game uses no exceptions, and an
// exception thrown out of it would end in std::terminate and a signal. The
// nothrow forms still return null. Every form frees with free().
#include <cstdlib>
#include <new>

#include "runtime/Allocator.h"

namespace {

void* newOrStop(std::size_t size, std::size_t alignment) {
    void* block = allocRetrying(size, alignment);
    if (!block) fatalOutOfMemory(size);
    return block;
}

} // namespace

void* operator new(std::size_t size) {
    return newOrStop(size, 0);
}
void* operator new[](std::size_t size) {
    return newOrStop(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return newOrStop(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return newOrStop(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocRetrying(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocRetrying(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocRetrying(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocRetrying(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
