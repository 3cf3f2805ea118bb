#pragma once
// A JPEG made by libjpeg from 8-bit RGB rows, for the tests that need real JPEG
// files: its defaults (quality 75, standard tables, JFIF) unless `adjust` changes
// libjpeg's settings after the defaults are set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

template <class Adjust>
std::vector<uint8_t> encodeRgbJpeg(const std::vector<uint8_t>& rgb, int width, int height, Adjust adjust) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    adjust(c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(c.next_scanline) * 3 * width]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

inline std::vector<uint8_t> encodeRgbJpeg(const std::vector<uint8_t>& rgb, int width, int height) {
    return encodeRgbJpeg(rgb, width, height, [](jpeg_compress_struct&) {});
}
