#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/Allocator.h"
#include "runtime/Ref.h"

// The record both counted arrays share: a count cell, a pointer to the elements
// and their number, with the copy, move and assignment rules. Copies share the
// elements and the cell; dropping the last copy calls Derived::freeElements(data,
// length), after the record itself is already empty. Element access makes no
// bounds test: callers keep indexes below `length`.
template <class E, class Derived> class CountedRecord {
public:
    CountedRecord() = default;
    CountedRecord(const CountedRecord& other) : cell(other.cell), data(other.data), length(other.length) {
        if (cell) ++*cell;
    }
    CountedRecord(CountedRecord&& other) noexcept : cell(other.cell), data(other.data), length(other.length) {
        other.cell = nullptr;
        other.data = nullptr;
        other.length = 0;
    }
    ~CountedRecord() { drop(); }

    CountedRecord& operator=(const CountedRecord& other) {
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
    CountedRecord& operator=(CountedRecord&& other) noexcept {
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

    E& operator[](int32_t i) const { return data[i]; }
    bool empty() const { return data == nullptr; }
    // True for an array made for elements whose block could not be had: `data` is
    // null while `length` still holds the number asked for. Callers test this
    // before they touch the elements, and then carry on with less.
    bool unallocated() const { return data == nullptr && length != 0; }
    int32_t count() const { return cell ? *cell : 0; }
    void reset() { drop(); }

    int32_t* cell = nullptr;
    E* data = nullptr;
    int32_t length = 0;

protected:
    // A count cell holding 1 for a newly made block.
    static int32_t* newCell() {
        auto* cell = static_cast<int32_t*>(allocZeroed(4));
        if (!cell) fatalOutOfMemory(4);
        *cell = 1;
        return cell;
    }

private:
    void drop() {
        int32_t* lastCell = cell && --*cell == 0 ? cell : nullptr;
        E* elements = data;
        int32_t n = length;
        cell = nullptr;
        data = nullptr;
        length = 0;
        if (lastCell) {
            std::free(lastCell);
            if (elements) Derived::freeElements(elements, n); // a cell is only made with a block
        }
    }
};

// Counted arrays of plain values.
//
// Creating an array of n > 0 elements allocates a zero-filled data block and a
// count cell holding 1; n = 0 gives the empty array (nothing allocated). When the
// block cannot be had, `data` stays null while `length` keeps n.
template <class T> class CountedArray : public CountedRecord<T, CountedArray<T>> {
public:
    // A new array of n zeroed elements (see the class comment for failures).
    static CountedArray create(int32_t n) {
        CountedArray array;
        if (n == 0) return array;
        array.length = n;
        array.data = static_cast<T*>(allocZeroed(byteSize(n)));
        if (!array.data) return array;
        array.cell = CountedArray::newCell();
        return array;
    }

    // As create, for the arrays the program cannot go on without: when the block
    // for n > 0 elements cannot be had, the program stops with fatalOutOfMemory.
    static CountedArray createRequired(int32_t n) {
        CountedArray array = create(n);
        if (n > 0 && array.unallocated()) fatalOutOfMemory(byteSize(n));
        return array;
    }

    // Bytes asked for n elements: kUnrepresentableSize when the count is negative
    // or the byte count does not fit.
    static uint32_t byteSize(int32_t n) {
        if (n < 0) return kUnrepresentableSize;
        uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
        return bytes >= kUnrepresentableSize ? kUnrepresentableSize : static_cast<uint32_t>(bytes);
    }

private:
    friend class CountedRecord<T, CountedArray>;
    static void freeElements(T* data, int32_t) { std::free(data); }
};

using ByteArray = CountedArray<uint8_t>;
using ShortArray = CountedArray<int16_t>;
using IntArray = CountedArray<int32_t>;

// A counted array of Refs. The block keeps a leading element-count word, then the
// Refs, all null at first; dropping the last copy drops every element from the
// first to the last before the block is freed.
template <class T> class RefArray : public CountedRecord<Ref<T>, RefArray<T>> {
public:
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
        array.cell = RefArray::newCell();
        return array;
    }

private:
    friend class CountedRecord<Ref<T>, RefArray>;

    // The count word is padded so that the Refs after it are pointer-aligned.
    static constexpr uint32_t kHeader = sizeof(void*);

    static void freeElements(Ref<T>* elements, int32_t n) {
        for (int32_t i = 0; i < n; ++i) elements[i].~Ref<T>();
        std::free(reinterpret_cast<unsigned char*>(elements) - kHeader);
    }
};
