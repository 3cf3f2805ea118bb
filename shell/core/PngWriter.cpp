#include "shell/core/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/Allocator.h"
#include "runtime/Files.h"

namespace {
// libpng's own handlers print to stderr; the caller reports a failed write itself.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void quietWarning(png_structp, png_const_charp) {}

// libpng's memory, through the program's allocator: a block that cannot be had
// stops the program with the out-of-memory line instead of becoming a libpng
// error (which would print libpng's own lines and lose the frame quietly).
png_voidp allocateForPng(png_structp, png_alloc_size_t size) {
    void* block = allocRetrying(size, 0);
    if (!block) fatalOutOfMemory(size);
    return block;
}
void freeForPng(png_structp, png_voidp block) {
    std::free(block);
}

// Encodes into an open file; false on any libpng error.
bool encode(std::FILE* file, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning,
                                                nullptr, allocateForPng, freeForPng);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The row buffer lives outside the setjmp scope so a longjmp does not skip its destructor.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<int64_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<png_byte>(source[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool writePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < width) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) stopIfOutOfMemory(errno);
    if (!file) return false;
    bool ok = encode(file, pixels, width, height, stride);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::remove(path);
    return ok;
}
