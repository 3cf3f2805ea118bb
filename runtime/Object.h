#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/Allocator.h"

// Root of every heap object: a virtual destructor and a reference count.
//
// Objects are created with `new`, which takes the memory from allocZeroed; when
// no memory can be had the program stops (fatalOutOfMemory), since callers use
// new objects without testing them. A new object has count 0; the first Ref
// that stores it makes the count 1, and the object is deleted when its count
// falls back to 0. Counts are plain integers: objects are not shared between threads.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    static void* operator new(std::size_t size) {
        void* block = size > 0xFFFFFFFEu ? nullptr : allocZeroed(static_cast<uint32_t>(size));
        if (!block) fatalOutOfMemory(size);
        return block;
    }
    static void operator delete(void* block) { std::free(block); }

    void retain() { ++m_count; }
    // Drops one count and deletes the object when it reaches 0.
    void release() {
        if (--m_count == 0) delete this;
    }
    int32_t count() const { return m_count; }

private:
    int32_t m_count = 0;
};
