#pragma once
#include <cstddef>
#include <cstdint>

// The 64-bit FNV-1a hash: the frame hashes, the data folder's fingerprint and
// the replay file's check of its saved state use it. Feed bytes in order,
// starting from kFnvStart; the hash of the bytes is what the last call returns.
inline constexpr uint64_t kFnvStart = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

inline uint64_t fnvBytes(uint64_t h, const void* bytes, size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// The four bytes of v, lowest first.
inline uint64_t fnvWord(uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * kFnvPrime;
    return h;
}
