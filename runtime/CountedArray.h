#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/Allocator.h"
#include "runtime/Ref.h"

// Counted arrays: value records of a shared count cell, a data pointer and a length.
//
// Creating an array of n > 0 elements allocates a zero-filled data block and a
// count cell holding 1; n = 0 gives the empty array (nothing allocated). Copies
// share the elements and the cell; dropping the last copy frees both. When the
// block cannot be had, `data` stays null while `length` keeps n. Element access
// makes no bounds test: callers keep indexes below `length`.
template <class T> class CountedArray {
public:
    CountedArray() = default;
    CountedArray(const CountedArray& other) : cell(other.cell), data(other.data), length(other.length) {
        if (cell) ++*cell;
    }
    CountedArray(CountedArray&& other) noexcept : cell(other.cell), data(other.data), length(other.length) {
        other.cell = nullptr;
        other.data = nullptr;
        other.length = 0;
    }
    ~CountedArray() { drop(); }

    CountedArray& operator=(const CountedArray& other) {
        auto* newCell = other.cell;
        auto* newData = other.data;
        int32_t newLength = other.length;
        if (newCell) ++*newCell; // counted first, so self-assignment keeps the elements
        drop();
        cell = newCell;
        data = newData;
        length = newLength;
        return *this;
    }
    CountedArray& operator=(CountedArray&& other) noexcept {
        if (this != &other) {
            drop();
            cell = other.cell;
            data = other.data;
            length = other.length;
            other.cell = nullptr;
            other.data = nullptr;
            other.length = 0;
        }
        return *this;
    }

    // A new array of n zeroed elements (see the class comment for failures).
    static CountedArray create(int32_t n) {
        CountedArray array;
        if (n == 0) return array;
        array.length = n;
        array.data = static_cast<T*>(allocZeroed(byteSize(n)));
        if (!array.data) return array;
        array.cell = static_cast<int32_t*>(allocZeroed(4));
        if (!array.cell) fatalOutOfMemory(4);
        *array.cell = 1;
        return array;
    }

    // Bytes asked for n elements: kUnrepresentableSize when the count is negative
    // or the byte count does not fit.
    static uint32_t byteSize(int32_t n) {
        if (n < 0) return kUnrepresentableSize;
        uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
        return bytes >= kUnrepresentableSize ? kUnrepresentableSize : static_cast<uint32_t>(bytes);
    }

    T& operator[](int32_t i) const { return data[i]; }
    bool empty() const { return data == nullptr; }
    int32_t count() const { return cell ? *cell : 0; }
    void reset() { drop(); }

    int32_t* cell = nullptr;
    T* data = nullptr;
    int32_t length = 0;

private:
    void drop() {
        if (cell && --*cell == 0) {
            std::free(cell);
            std::free(data);
        }
        cell = nullptr;
        data = nullptr;
        length = 0;
    }
};

using ByteArray = CountedArray<uint8_t>;
using ShortArray = CountedArray<int16_t>;
using IntArray = CountedArray<int32_t>;

// A counted array of Refs. The block keeps a leading element-count word, then the
// Refs, all null at first; dropping the last copy drops every element from the
// first to the last before the block is freed.
template <class T> class RefArray {
public:
    RefArray() = default;
    RefArray(const RefArray& other) : cell(other.cell), data(other.data), length(other.length) {
        if (cell) ++*cell;
    }
    RefArray(RefArray&& other) noexcept : cell(other.cell), data(other.data), length(other.length) {
        other.cell = nullptr;
        other.data = nullptr;
        other.length = 0;
    }
    ~RefArray() { drop(); }
    RefArray& operator=(const RefArray& other) {
        auto* newCell = other.cell;
        auto* newData = other.data;
        int32_t newLength = other.length;
        if (newCell) ++*newCell; // counted first, so self-assignment keeps the elements
        drop();
        cell = newCell;
        data = newData;
        length = newLength;
        return *this;
    }
    RefArray& operator=(RefArray&& other) noexcept {
        if (this != &other) {
            drop();
            cell = other.cell;
            data = other.data;
            length = other.length;
            other.cell = nullptr;
            other.data = nullptr;
            other.length = 0;
        }
        return *this;
    }

    static RefArray create(int32_t n) {
        RefArray array;
        if (n == 0) return array;
        array.length = n;
        uint32_t size = n < 0 || n >= 0x3FFFFFFF
                            ? kUnrepresentableSize
                            : static_cast<uint32_t>(kHeader + static_cast<uint64_t>(n) * sizeof(Ref<T>));
        auto* block = static_cast<unsigned char*>(allocZeroed(size));
        if (!block) return array;
        *reinterpret_cast<int32_t*>(block) = n;
        array.data = reinterpret_cast<Ref<T>*>(block + kHeader);
        for (int32_t i = 0; i < n; ++i) new (&array.data[i]) Ref<T>();
        array.cell = static_cast<int32_t*>(allocZeroed(4));
        if (!array.cell) fatalOutOfMemory(4);
        *array.cell = 1;
        return array;
    }

    Ref<T>& operator[](int32_t i) const { return data[i]; }
    bool empty() const { return data == nullptr; }
    int32_t count() const { return cell ? *cell : 0; }
    void reset() { drop(); }

    int32_t* cell = nullptr;
    Ref<T>* data = nullptr;
    int32_t length = 0;

private:
    // The count word is padded so that the Refs after it are pointer-aligned.
    static constexpr uint32_t kHeader = sizeof(void*);

    void drop() {
        if (cell && --*cell == 0) {
            Ref<T>* elements = data;
            int32_t n = length;
            std::free(cell);
            cell = nullptr;
            data = nullptr;
            length = 0;
            for (int32_t i = 0; i < n; ++i) elements[i].~Ref<T>();
            std::free(reinterpret_cast<unsigned char*>(elements) - kHeader);
            return;
        }
        cell = nullptr;
        data = nullptr;
        length = 0;
    }
};
