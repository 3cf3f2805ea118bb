#pragma once
// Small reference readers of the picture archive, written from the format's
// description, to check the writer against. They stop (returning false) on any
// data that does not fit, never reading or writing outside their arrays.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace archive_reference {

// One compact number at pos; false when the bytes end first.
inline bool number(const std::vector<uint8_t>& d, size_t& pos, uint32_t& value) {
    value = 0;
    for (int count = 0; pos < d.size() && count < 5; ++count) {
        uint8_t b = d[pos++];
        value = (value << 7) | (b & 0x7F);
        if (b < 128) return true;
    }
    return false;
}

// 15-bit colour to 0xRRGGBB, each field at the top of its byte.
inline uint32_t expand15(uint32_t v) {
    return (((v >> 10) & 31) << 19) | (((v >> 5) & 31) << 11) | ((v & 31) << 3);
}

inline uint32_t eighths(uint32_t c, int shift) {
    static const uint32_t masks[] = {0, 0x7F7F7F, 0x3F3F3F, 0x1F1F1F};
    return (c >> shift) & masks[shift];
}

// The colour of an explicit raw pixel at blend level b.
inline uint32_t rawFraction(uint32_t c, int b) {
    if (b == 1) return eighths(c, 3);
    if (b == 0 || b == 2) return eighths(c, 2);
    if (b == 3 || b == 4) return eighths(c, 1);
    return eighths(c, 2) + eighths(c, 1);
}

// The colour times m/8 as the alpha runs premultiply it.
inline uint32_t alphaFraction(uint32_t c, int m) {
    switch (m) {
    case 1:
        return eighths(c, 3);
    case 2:
        return eighths(c, 2);
    case 3:
        return eighths(c, 2) + eighths(c, 3);
    case 4:
        return eighths(c, 1);
    case 5:
        return eighths(c, 1) + eighths(c, 3);
    case 6:
        return eighths(c, 1) + eighths(c, 2);
    default:
        return c;
    }
}

// Decodes raw picture codes into `pixels` picture pixel words. True when the codes
// end with the final 134 exactly after the last pixel.
inline bool decodeRaw(const std::vector<uint8_t>& d, size_t pixels, std::vector<uint32_t>& out) {
    out.assign(pixels, 0);
    uint32_t ring[106] = {};
    int ringAt = 0, b = 0;
    size_t pos = 0, j = 0, r = 0;
    auto next = [&]() -> int { return pos < d.size() ? d[pos++] : -1; };
    auto put = [&](uint32_t v) {
        if (j < pixels) out[j] = v;
        ++j;
    };
    auto twoByte = [&](int c) {
        int low = next();
        uint32_t colour = expand15((uint32_t(c & 0x7F) << 8) | uint32_t(low < 0 ? 0 : low));
        ring[ringAt] = colour;
        ringAt = (ringAt + 1) % 106;
        return colour;
    };
    int c = next();
    for (;;) {
        while (c >= 150 || (c >= 0 && c < 128)) {
            put(c >= 150 ? ring[c - 150] : twoByte(c));
            c = next();
        }
        if (c < 0 || j > pixels) return false;
        size_t n = j - r;
        if (n > 31) {
            for (size_t k = 0; k < n - 31; ++k) out[r + k] |= 0xFF000000u;
            r += n - 31;
            n = 31;
        }
        for (size_t k = 0; k < n; ++k) out[r + k] |= 0xE0000000u | uint32_t((n - 1 - k) << 24);
        while (c >= 134 && c <= 149) {
            if (c == 134 && pos == d.size()) return j == pixels;
            if (c == 134) {
                int x = next();
                if (x < 0) return false;
                n = size_t(x >> 3) + 16;
                b = x & 7;
            } else {
                n = size_t(c - 134);
            }
            for (; n > 31; --n) put(0x1F000000u);
            for (size_t k = n; k > 0; --k) put(uint32_t((k - 1) << 24));
            c = next();
        }
        if (c >= 128 && c <= 133) {
            b = c - 127;
            c = next();
        }
        if (c < 0) return false;
        uint32_t colour = c >= 150 ? ring[c - 150] : twoByte(c);
        put((uint32_t(b) << 29) | rawFraction(colour, b));
        r = j;
        c = next();
    }
}

// Applies alpha run codes to the modes of `pixels` pixels. True when they cover
// exactly that many.
inline bool decodeAlphaModes(const std::vector<uint8_t>& codes, size_t pixels, std::vector<int>& modes) {
    modes.clear();
    for (uint8_t t : codes) {
        size_t run = (t >> 3) ? (t >> 3) : 32;
        for (size_t k = 0; k < run; ++k) modes.push_back(t & 7);
        if (modes.size() > pixels) return false;
    }
    return modes.size() == pixels;
}

struct Entry {
    std::string name;
    size_t start = 0, end = 0; // stream positions
    uint32_t kind = 0, width = 0, height = 0, anchorX = 0, anchorY = 0;
    size_t dataStart = 0; // after the numbers (and the alpha length for 'j')
    uint32_t alphaLength = 0;
};

struct Archive {
    uint32_t scratch = 0;
    size_t tableEnd = 0;
    std::vector<Entry> entries;
};

// Reads the header, the entry table and each entry's numbers from the stream.
inline bool readArchive(const std::vector<uint8_t>& s, Archive& a) {
    size_t pos = 0;
    uint32_t count = 0;
    if (!number(s, pos, count) || !number(s, pos, a.scratch) || count > 100000) return false;
    std::vector<uint32_t> sizes(count);
    a.entries.assign(count, Entry{});
    for (uint32_t i = 0; i < count; ++i) {
        if (!number(s, pos, sizes[i]) || pos >= s.size()) return false;
        size_t length = s[pos++];
        if (pos + length > s.size()) return false;
        a.entries[i].name.assign(s.begin() + long(pos), s.begin() + long(pos + length));
        pos += length;
    }
    a.tableEnd = pos;
    for (uint32_t i = 0; i < count; ++i) {
        Entry& e = a.entries[i];
        e.start = pos;
        e.end = pos + sizes[i];
        if (e.end > s.size()) return false;
        std::vector<uint8_t> head(s.begin() + long(e.start), s.begin() + long(e.end));
        size_t at = 0;
        if (!number(head, at, e.kind) || !number(head, at, e.width) || !number(head, at, e.height) ||
            !number(head, at, e.anchorX) || !number(head, at, e.anchorY))
            return false;
        if (e.kind == 'j' && !number(head, at, e.alphaLength)) return false;
        e.dataStart = e.start + at;
        if (e.dataStart + e.alphaLength > e.end) return false;
        pos = e.end;
    }
    return pos == s.size();
}

} // namespace archive_reference
