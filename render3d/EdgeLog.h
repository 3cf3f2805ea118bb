#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"

// The crossings of a ground map while it is being built, kept in the order they
// were added and laid out into the map's rows once, when building ends.
//
// Inserting each crossing into its place in one shared array moves the records
// between the previous insertion row and this one, and the records after it in
// its row: work that grows with the square of the number of crossings. Here
// adding one costs the same whatever the row, and the layout sorts every row in
// a few passes over the log.
//
// The layout is the one inserting the crossings in turn makes: each row's records
// sorted by x; among records of equal x, one on its boundary's first row goes
// before the first of them with a larger dx, any other after all of them.
//
// The log is part of the map: without memory for it the program stops
// (fatalOutOfMemory), as it does for the map's own arrays.
class EdgeLog {
public:
    int32_t count() const { return m_count; }
    // Forgets every crossing and makes room for `expected` of them (memory held
    // for more is kept).
    void clear(int32_t expected = 0);
    // Adds the edge record of a crossing of `row` (0 or more); `first` when the
    // row is its boundary's first. dx is the crossing's change of x as it was
    // before it went into the record's 13 bits (it is compared so, as placing the
    // crossing at once compares it).
    void append(int32_t row, int32_t record, bool first, int32_t dx);
    // Adds every crossing of `later` after those of this log.
    void append(const EdgeLog& later);
    // Writes the crossings of rows 0 .. rows - 1 (all rows logged are below rows)
    // packed from edges[0] in row order: row r's records at edges[rowStart[r] ..
    // rowStart[r + 1]), rowStart[rows] = count(). edges has room for count() records
    // and rowStart for rows + 1 entries.
    void layOut(int32_t rows, int32_t* edges, int32_t* rowStart) const;

private:
    // Makes room for `length` crossings in all (length > count()).
    void reserve(int32_t length);
    // Per crossing: the record, the row, and for a crossing on its boundary's
    // first row dx << 1 | 1 (else 0).
    IntArray m_records;
    IntArray m_rows;
    IntArray m_firstDx;
    int32_t m_count = 0;
};
