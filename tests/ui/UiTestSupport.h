#pragma once
// Helpers for the text and menu tests: font files written from a description,
// and a fixture with a program folder of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "support/TempFolder.h"

namespace uitest {

// Appends v as a compact number: big-endian 7-bit groups, bit 7 set when more follow.
inline void putNumber(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

struct Glyph {
    int32_t code;
    int32_t width;
    std::vector<uint8_t> mask;
};

// The mask of a w x h block of one coverage (0..15), in runs of at most 16.
inline std::vector<uint8_t> blockMask(int32_t w, int32_t h, int32_t coverage = 15) {
    std::vector<uint8_t> mask;
    for (int32_t left = w * h; left > 0; left -= 16) {
        int32_t run = left < 16 ? left : 16;
        mask.push_back(static_cast<uint8_t>(((run & 15) << 4) | coverage));
    }
    return mask;
}

// A font file for first..last; codes not listed get no mask.
inline std::vector<uint8_t> fontFile(int32_t space, int32_t height, int32_t first, int32_t last,
                                     const std::vector<Glyph>& glyphs) {
    std::vector<uint8_t> f;
    for (int32_t v : {space, height, 0, first, last}) putNumber(f, static_cast<uint32_t>(v));
    std::vector<uint8_t> masks;
    for (int32_t c = first; c <= last; ++c) {
        const Glyph* g = nullptr;
        for (const Glyph& candidate : glyphs)
            if (candidate.code == c) g = &candidate;
        putNumber(f, g ? static_cast<uint32_t>(g->mask.size()) : 0u);
        if (g && !g->mask.empty()) {
            putNumber(f, static_cast<uint32_t>(g->width));
            masks.insert(masks.end(), g->mask.begin(), g->mask.end());
        }
    }
    putNumber(f, static_cast<uint32_t>(masks.size()));
    f.insert(f.end(), masks.begin(), masks.end());
    return f;
}

// Block font for layout tests: space 3 (tabs every 21), line height 4; digits are
// 4 wide, upper-case letters 3, lower-case letters 2, every glyph a full block of
// the line height.
inline std::vector<uint8_t> blockFont() {
    std::vector<Glyph> glyphs;
    for (int32_t c = '0'; c <= '9'; ++c) glyphs.push_back({c, 4, blockMask(4, 4)});
    for (int32_t c = 'A'; c <= 'Z'; ++c) glyphs.push_back({c, 3, blockMask(3, 4)});
    for (int32_t c = 'a'; c <= 'z'; ++c) glyphs.push_back({c, 2, blockMask(2, 4)});
    glyphs.push_back({':', 1, blockMask(1, 4)});
    return fontFile(3, 4, 33, 126, glyphs);
}

// Each test gets an empty program folder of its own.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        initRuntime();
        setProgramFolder(folder.string().c_str());
    }
    void write(const char* name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void write(const char* name, const std::string& text) {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    TempFolder temp{"korvane-ui"};
    const std::filesystem::path folder = temp.path();
};

} // namespace uitest
