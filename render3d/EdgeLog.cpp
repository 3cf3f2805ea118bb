#include "render3d/EdgeLog.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t kXValues = 8192; // an edge record's x: 13 bits
constexpr int32_t kFirstGrowth = 4096;

inline int32_t recordX(int32_t record) {
    return record & 0x1FFF;
}
inline int32_t recordDx(int32_t record) {
    return record >> 19;
}

// A copy of the first `count` values of `from` in a new array of `length`.
IntArray grown(const IntArray& from, int32_t count, int32_t length) {
    IntArray to = IntArray::createRequired(length);
    if (count > 0) std::memcpy(to.data, from.data, static_cast<size_t>(count) * 4);
    return to;
}
} // namespace

void EdgeLog::clear(int32_t expected) {
    m_count = 0;
    if (expected > m_records.length) reserve(expected);
}

void EdgeLog::reserve(int32_t length) {
    m_records = grown(m_records, m_count, length);
    m_rows = grown(m_rows, m_count, length);
    m_firstDx = grown(m_firstDx, m_count, length);
}

void EdgeLog::append(int32_t row, int32_t record, bool first, int32_t dx) {
    // Doubling: copying the log as it grows costs about as much again as filling it.
    if (m_count == m_records.length)
        reserve(m_count < kFirstGrowth ? kFirstGrowth : m_count > 0x3FFFFFFF ? 0x7FFFFFFF : 2 * m_count);
    m_records[m_count] = record;
    m_rows[m_count] = row;
    m_firstDx[m_count] = first ? static_cast<int32_t>(static_cast<uint32_t>(dx) << 1) | 1 : 0;
    ++m_count;
}

void EdgeLog::append(const EdgeLog& later) {
    for (int32_t i = 0; i < later.m_count; ++i) {
        const int32_t firstDx = later.m_firstDx[i];
        append(later.m_rows[i], later.m_records[i], firstDx & 1, firstDx >> 1);
    }
}

void EdgeLog::layOut(int32_t rows, int32_t* edges, int32_t* rowStart) const {
    const int32_t n = m_count;
    std::fill(rowStart, rowStart + rows + 1, 0);
    if (n == 0) return;

    // Sorted by x, then stably by row: each row by x, equal x in the order added.
    IntArray byX = IntArray::createRequired(n);
    {
        IntArray start = IntArray::createRequired(kXValues + 1);
        for (int32_t i = 0; i < n; ++i) ++start[recordX(m_records[i]) + 1];
        for (int32_t x = 0; x < kXValues; ++x) start[x + 1] += start[x];
        for (int32_t i = 0; i < n; ++i) byX[start[recordX(m_records[i])]++] = i;
    }
    IntArray order = IntArray::createRequired(n);
    {
        for (int32_t i = 0; i < n; ++i) ++rowStart[m_rows[i] + 1];
        for (int32_t r = 0; r < rows; ++r) rowStart[r + 1] += rowStart[r];
        IntArray next = IntArray::createRequired(rows);
        std::memcpy(next.data, rowStart, static_cast<size_t>(rows) * 4);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = byX[k];
            order[next[m_rows[i]]++] = i;
        }
    }
    for (int32_t k = 0; k < n; ++k) edges[k] = m_records[order[k]];

    // Runs of equal x within a row where a first-row crossing came after another
    // are placed again one by one, in the order added. A first-row crossing goes
    // before the first record whose dx exceeds its own, which is the first whose
    // running maximum of dx (over the run, in layout order) exceeds it.
    IntArray run, runMax;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t end = rowStart[r + 1];
        for (int32_t a = rowStart[r]; a < end;) {
            const int32_t x = recordX(edges[a]);
            int32_t b = a + 1;
            bool reordered = false;
            for (; b < end && recordX(edges[b]) == x; ++b)
                if (m_firstDx[order[b]] & 1) reordered = true;
            if (reordered) {
                if (!run.data) {
                    run = IntArray::createRequired(n);
                    runMax = IntArray::createRequired(n);
                }
                int32_t size = 0;
                for (int32_t k = a; k < b; ++k) {
                    const int32_t record = edges[k], firstDx = m_firstDx[order[k]];
                    int32_t at = size;
                    if (size > 0 && (firstDx & 1))
                        at = static_cast<int32_t>(
                            std::upper_bound(runMax.data, runMax.data + size, firstDx >> 1) - runMax.data);
                    std::memmove(run.data + at + 1, run.data + at, static_cast<size_t>(size - at) * 4);
                    std::memmove(runMax.data + at + 1, runMax.data + at, static_cast<size_t>(size - at) * 4);
                    ++size;
                    run[at] = record;
                    // The running maximum takes the record's own dx from here on.
                    runMax[at] = at > 0 ? std::max(runMax[at - 1], recordDx(record)) : recordDx(record);
                    for (int32_t j = at + 1; j < size && runMax[j] < runMax[j - 1]; ++j)
                        runMax[j] = runMax[j - 1];
                }
                std::memcpy(edges + a, run.data, static_cast<size_t>(size) * 4);
            }
            a = b;
        }
    }
}
