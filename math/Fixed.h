#pragma once
#include <cstdint>

// Q15 fixed point: a 32-bit signed integer whose value is raw / 32768 (1.0 = 0x8000).
// Angles are 1/32768 of a full turn (0x2000 = 90 degrees); only their low 15 bits
// matter to sine and cosine.
//
// Every operation here is bit-exact: the shifts, truncations and 64-bit
// intermediates are part of the game's behaviour (constants and thresholds are
// expressed in them). Results that leave the 32-bit range wrap.
using fixed = int32_t;
using angle = int32_t;

inline constexpr fixed kFixedOne = 0x8000;

// Wrapping 32-bit sum, difference and product, for the sums that wrap by design
// (positions, stamps, depths and steps on degenerate input).
constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Integer to fixed and back (the shift right rounds toward minus infinity).
constexpr fixed toFixed(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 15);
}
constexpr int32_t fixedToInt(fixed v) {
    return v >> 15;
}

// Low 32 bits of the 64-bit product shifted right by 15.
constexpr fixed fmul(fixed a, fixed b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 15);
}

// (a << 15) / b in 64 bits, truncating toward zero; b must not be 0.
constexpr fixed fdiv(fixed a, fixed b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) << 15) / static_cast<int64_t>(b));
}

// 1/a as 0x40000000 / a in 32-bit division; a must not be 0.
constexpr fixed finv(fixed a) {
    return 0x40000000 / a;
}

// 2^45 / a in 64 bits: a reciprocal with 30 more fraction bits; a must not be 0.
constexpr int64_t finv30(fixed a) {
    return (static_cast<int64_t>(0x2000) << 32) / a;
}

// x / a for r = finv30(a): low 32 bits of (x * r) >> 30.
constexpr fixed fmulInv30(fixed x, int64_t r) {
    return static_cast<int32_t>((static_cast<int64_t>(x) * r) >> 30);
}

// Square root of a fixed value held in 64 bits (the magnitude's root for negatives),
// by integer Newton steps from (v + 1.0) / 2.
constexpr fixed fsqrt(int64_t v) {
    if (v == 0) return 0;
    if (v < 0) v = -v;
    int64_t x = (v + 0x8000) >> 1;
    for (;;) {
        int64_t next = (x + (v << 15) / x) >> 1;
        int64_t d = x - next;
        if (d < 4) return static_cast<int32_t>(next); // also stops when d < 0
        x = next;
    }
}

// Exact length of (a, b).
constexpr fixed fhypot(fixed a, fixed b) {
    return fsqrt((static_cast<int64_t>(a) * a + static_cast<int64_t>(b) * b) >> 15);
}

// Fast approximate length of (a, b): 0.94122 x larger + 0.40997 x smaller magnitude.
constexpr fixed fdist(fixed a, fixed b) {
    fixed x = a < 0 ? -a : a;
    fixed y = b < 0 ? -b : b;
    fixed big = x > y ? x : y;
    fixed small = x > y ? y : x;
    return fmul(big, 0x787A) + fmul(small, 0x347A);
}

// v shrunk toward zero by k/1024; 0 when that would change its sign.
constexpr fixed damp(fixed v, int32_t k) {
    fixed w = v - fmul(static_cast<int32_t>(static_cast<uint32_t>(k) * 32u), v);
    return ((w ^ v) < 0) ? 0 : w;
}

// Logical shift right for n 0..31; 0 for n 32..255 (and for any n outside 0..31).
constexpr int32_t ushr(int32_t a, int32_t n) {
    return static_cast<uint32_t>(n) >= 32u ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) >> n);
}
