#pragma once
// Small writers of the game's file formats for the media tests: picture archives
// (compact numbers, entries, part files), JPEGs that share the 623-byte header,
// and model packages; plus a scratch data folder per test.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "runtime/Files.h"
#include "support/JpegEncode.h"
#include "support/TempFolder.h"

namespace testfiles {

using Bytes = std::vector<uint8_t>;

// A fresh folder made the program folder for the life of the object.
class DataFolder {
public:
    DataFolder() { setProgramFolder(path.c_str()); }
    ~DataFolder() { setProgramFolder("./"); }
    void write(const std::string& name, const Bytes& bytes) const {
        std::FILE* f = std::fopen((path + "/" + name).c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void remove(const std::string& name) const { std::filesystem::remove(path + "/" + name); }
    TempFolder folder{"korvane-media"};
    const std::string path = folder.path();
};

inline void putNumber(Bytes& out, uint32_t v) {
    int groups = 1;
    while (groups < 5 && (v >> (7 * groups)) != 0) ++groups;
    for (int g = groups - 1; g >= 0; --g)
        out.push_back(static_cast<uint8_t>(((v >> (7 * g)) & 0x7F) | (g ? 0x80 : 0)));
}

struct Entry {
    std::string name;
    Bytes data; // the whole entry: kind, size, anchor, and what follows
};

// The archive stream: count, scratch size (0: just enough), table, entries.
inline Bytes archiveStream(const std::vector<Entry>& entries, uint32_t scratchSize = 0) {
    size_t largest = 0;
    for (const Entry& e : entries) largest = e.data.size() > largest ? e.data.size() : largest;
    Bytes out;
    putNumber(out, static_cast<uint32_t>(entries.size()));
    putNumber(out, scratchSize ? scratchSize : static_cast<uint32_t>(623 + largest));
    for (const Entry& e : entries) {
        putNumber(out, static_cast<uint32_t>(e.data.size()));
        out.push_back(static_cast<uint8_t>(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

// Cuts the stream into name0.bin, name1.bin, ... of 32768 bytes (all but the last).
inline void writeParts(const DataFolder& folder, const std::string& name, const Bytes& stream) {
    size_t parts = stream.empty() ? 1 : (stream.size() + 32767) / 32768;
    for (size_t k = 0; k < parts; ++k) {
        size_t from = k * 32768, to = from + 32768 < stream.size() ? from + 32768 : stream.size();
        folder.write(name + std::to_string(k) + ".bin", Bytes(stream.begin() + from, stream.begin() + to));
    }
}

inline Bytes entryHead(char kind, uint32_t w, uint32_t h, uint32_t ax = 0, uint32_t ay = 0) {
    Bytes out;
    for (uint32_t v : {static_cast<uint32_t>(kind), w, h, ax, ay}) putNumber(out, v);
    return out;
}

// A raw entry ('r' or 'o') of the given codes; the final 134 is added.
inline Bytes rawEntry(char kind, uint32_t w, uint32_t h, const Bytes& codes) {
    Bytes out = entryHead(kind, w, h);
    out.insert(out.end(), codes.begin(), codes.end());
    out.push_back(134);
    return out;
}

// A JPEG entry: the JPEG bytes (whole for entry 0, else from byte 623 on), then the alpha codes.
inline Bytes jpegEntry(uint32_t w, uint32_t h, const Bytes& jpeg, const Bytes& alpha, bool first) {
    Bytes out = entryHead('j', w, h, 1, 2);
    putNumber(out, static_cast<uint32_t>(alpha.size()));
    out.insert(out.end(), jpeg.begin() + (first ? 0 : 623), jpeg.end());
    out.insert(out.end(), alpha.begin(), alpha.end());
    return out;
}

// A baseline JPEG with libjpeg's defaults (quality 75, standard tables, JFIF):
// every such image starts with the same 623 bytes but for the size at 163-166.
inline Bytes encodeJpeg(const std::vector<uint8_t>& rgb, int w, int h) {
    return encodeRgbJpeg(rgb, w, h);
}

// libjpeg's own decoding of a whole JPEG, as 0xRRGGBB words.
inline std::vector<uint32_t> decodeWithLibjpeg(const Bytes& jpeg) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    std::vector<uint32_t> out;
    std::vector<uint8_t> row(d.output_width * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&d, &p, 1);
        for (size_t k = 0; k < d.output_width; ++k)
            out.push_back(row[3 * k] << 16 | row[3 * k + 1] << 8 | row[3 * k + 2]);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

// A smooth test image, different for each seed.
inline std::vector<uint8_t> testImage(int w, int h, int seed) {
    std::vector<uint8_t> rgb(static_cast<size_t>(3 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[static_cast<size_t>(3 * (y * w + x))];
            p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = static_cast<uint8_t>((x + y) * seed * 7);
        }
    return rgb;
}

// Big-endian model package writing.
struct PackageWriter {
    Bytes out;
    void u8(int v) { out.push_back(static_cast<uint8_t>(v)); }
    void u16(int v) {
        u8(v >> 8);
        u8(v);
    }
    void s32(int32_t v) {
        u16(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
        u16(v & 0xFFFF);
    }
    void str(const std::string& s) {
        u16(static_cast<int>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    void textured(const std::string& name, const std::string& texture, int flags, int shift) {
        str(name);
        str(texture);
        u8(flags);
        u8(shift);
    }
    void coloured(const std::string& name, int32_t colour) {
        str(name);
        u16(0);
        s32(colour);
    }
    struct Face {
        int a, b, c, material;
    };
    // A model with the given positions (8 box corners are appended), aliases and faces.
    void model(const std::string& name, const std::vector<std::array<int, 3>>& positions,
               const std::vector<int>& aliases, const std::vector<Face>& faces, int32_t scale = 0x40000000) {
        str(name);
        s32(scale);
        s32(0x8000);
        s32(-0x8000);
        s32(3);
        int n = static_cast<int>(positions.size()) + 8;
        u16(n);
        for (int axis = 0; axis < 3; ++axis) {
            for (const auto& p : positions) u16(p[axis] & 0xFFFF);
            for (int k = 0; k < 8; ++k) u16(((k >> axis) & 1) ? 100 : -100);
        }
        for (int k = 0; k < 2 * n; ++k) u16(k * 3); // s then t
        u16(static_cast<int>(aliases.size()));
        for (int a : aliases) u16(a);
        u16(static_cast<int>(faces.size()));
        for (const Face& f : faces) u16(f.a);
        for (const Face& f : faces) u16(f.b);
        for (const Face& f : faces) u16(f.c);
        for (const Face& f : faces) u8(f.material);
    }
    void end() { u16(0); }
};

} // namespace testfiles
