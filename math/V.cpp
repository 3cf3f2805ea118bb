/*
 * Finds angles by searching the sine table backwards; the other inverse functions reduce their
 * input to a sine and go through asin.
 */
#include "math/V.h"

#include "math/SineTable.h"

angle V::asin(fixed s) {
    bool negative = s < 0;
    // The magnitude as unsigned, so that the most negative value also counts as beyond 1.0.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
    if (magnitude >= 0x8000u) return negative ? -0x2000 : 0x2000;
    int32_t value = static_cast<int32_t>(magnitude);

    ShortArray table = sineTable; // held while the search runs
    int32_t lo = 0;
    int32_t hi = table.length - 1;
    int32_t answer = -1;
    while (hi > lo) {
        int32_t mid = (lo + hi) >> 1;
        int32_t d = value - table.data[mid];
        if (d < 0) {
            hi = mid - 1;
        } else if (d == 0) {
            // On the flat top the first equal entry met wins: 32767 gives 8160, not 8192.
            answer = mid;
            break;
        } else {
            lo = mid + 1;
        }
    }
    // Without an exact match the answer is where the search ended, a neighbouring entry.
    if (answer < 0) answer = lo;
    return negative ? -answer : answer;
}

angle V::atan2(fixed s, fixed c) {
    return angleOf(s, c, fhypot(s, c));
}

angle V::angleOf(fixed s, fixed c, fixed r) {
    if (r == 0) return 0;
    angle v = asin(fdiv(s, r));
    if (c >= 0) return v;
    // A negative cosine mirrors the angle into the other half: -2730 becomes -13654, about -150
    // degrees.
    return v >= 0 ? 0x4000 - v : -0x4000 - v;
}

angle V::asinRatio(fixed s, fixed r) {
    int64_t rr = static_cast<int64_t>(r) * r;
    int64_t ss = static_cast<int64_t>(s) * s;
    // The root stands in for the cosine and is not negative, so the result stays within a quarter
    // turn of 0.
    return angleOf(s, fsqrt((rr - ss) >> 15), r);
}

fixed V::inverse(fixed a) {
    return finv(a);
}

int32_t V::ushr(int32_t a, int32_t n) {
    return ::ushr(a, n);
}
