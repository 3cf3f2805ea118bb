#pragma once
// Reading whole pictures out of an archive stream for the tests: the JPEG of an
// entry put back together from the shared header, decoded with libjpeg, and raw
// entries through the reference decoder.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/ArchiveReference.h"
#include "tools/formats/ArchiveJpeg.h"
#include "tools/formats/PictureArchive.h"

namespace archive_reference {

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes a JPEG with libjpeg; false on any error or warning about the data.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned = false;
};

inline bool decodeJpeg(const std::vector<uint8_t>& jpeg, int& w, int& h, std::vector<uint8_t>& rgb) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr info) {
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
    };
    errors.manager.emit_message = [](j_common_ptr info, int level) {
        if (level < 0) reinterpret_cast<JpegErrors*>(info->err)->warned = true;
    };
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    w = int(info.output_width);
    h = int(info.output_height);
    rgb.assign(size_t(w) * size_t(h) * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &rgb[size_t(info.output_scanline) * size_t(w) * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.warned;
}

// The whole JPEG of entry e: the shared header with e's size put in, then its data.
inline std::vector<uint8_t> entryJpeg(const std::vector<uint8_t>& stream, const Archive& a, size_t index) {
    const Entry& e = a.entries[index];
    size_t header = index == 0 ? 0 : kSharedJpegHeaderSize;
    size_t data = e.end - e.alphaLength - e.dataStart;
    std::vector<uint8_t> jpeg(header + data);
    std::memcpy(jpeg.data(), stream.data() + a.entries[0].dataStart, header);
    std::memcpy(jpeg.data() + header, stream.data() + e.dataStart, data);
    if (header) {
        jpeg[kSofHeightOffset] = uint8_t(e.height >> 8);
        jpeg[kSofHeightOffset + 1] = uint8_t(e.height);
        jpeg[kSofWidthOffset] = uint8_t(e.width >> 8);
        jpeg[kSofWidthOffset + 1] = uint8_t(e.width);
    }
    return jpeg;
}

// The logical stream of the archive parts DIR/NAME0.bin, NAME1.bin, ... (empty
// when part 0 is missing).
inline std::vector<uint8_t> readArchiveStream(const std::string& folder, const std::string& name = "app") {
    std::vector<uint8_t> stream;
    for (int k = 0;; ++k) {
        std::vector<uint8_t> part = readFile(folder + "/" + name + std::to_string(k) + ".bin");
        if (part.empty()) break;
        stream.insert(stream.end(), part.begin(), part.end());
    }
    return stream;
}

// A decoded picture: 0xRRGGBB colour and blend mode (0 transparent .. 7 opaque) per pixel.
struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> colours;
    std::vector<int> modes;
};

// Decodes entry index of the stream; false when its data does not decode.
inline bool decodePicture(const std::vector<uint8_t>& stream, const Archive& a, size_t index,
                          DecodedPicture& out) {
    const Entry& e = a.entries[index];
    out.width = int(e.width);
    out.height = int(e.height);
    size_t count = size_t(e.width) * e.height;
    out.colours.assign(count, 0);
    out.modes.assign(count, 7);
    if (e.kind == 'j') {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        if (!decodeJpeg(entryJpeg(stream, a, index), w, h, rgb) || size_t(w) * size_t(h) != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            out.colours[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
        if (e.alphaLength) {
            std::vector<uint8_t> codes(stream.begin() + long(e.end - e.alphaLength),
                                       stream.begin() + long(e.end));
            return decodeAlphaModes(codes, count, out.modes);
        }
        return true;
    }
    std::vector<uint8_t> codes(stream.begin() + long(e.dataStart), stream.begin() + long(e.end));
    std::vector<uint32_t> pixels;
    if (!decodeRaw(codes, count, pixels)) return false;
    for (size_t i = 0; i < count; ++i) {
        out.modes[i] = int(pixels[i] >> 29);
        out.colours[i] = pixels[i] & 0xFFFFFF;
    }
    return true;
}

} // namespace archive_reference
