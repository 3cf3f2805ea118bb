#include "media/JpegDecode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// jerror.h after jpeglib.h: the warning codes and macros.
#include <jerror.h>

namespace {

// An error manager that returns to the decoder instead of ending the program,
// and keeps libjpeg's first complaint instead of writing it to stderr.
struct ReturningErrors {
    jpeg_error_mgr standard;
    std::jmp_buf back;
    JpegProblem* problem;
};

// Keeps the first message about the data (later ones are its consequences).
void keepMessage(j_common_ptr cinfo, const char* prefix) {
    auto* errors = reinterpret_cast<ReturningErrors*>(cinfo->err);
    // Memory that could not be had is not damage: that picture is left blank quietly.
    if (!errors->problem || errors->problem->text[0] || cinfo->err->msg_code == JERR_OUT_OF_MEMORY) return;
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::snprintf(errors->problem->text, sizeof errors->problem->text, "%s%s", prefix, message);
}

void returnToDecoder(j_common_ptr cinfo) {
    keepMessage(cinfo, "left blank: ");
    std::longjmp(reinterpret_cast<ReturningErrors*>(cinfo->err)->back, 1);
}

// Warnings (level < 0) are damage in the data; trace messages are not.
void noteMessage(j_common_ptr cinfo, int level) {
    if (level < 0) keepMessage(cinfo, "has damaged JPEG data: ");
}

// The in-memory source: the whole entry is in memory from the start.
void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// Data that runs out reads as an end-of-image marker (with libjpeg's warning),
// so a cut-off entry ends the image instead of reading past the buffer.
boolean fillInput(j_decompress_ptr cinfo) {
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = endOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    auto* src = cinfo->src;
    while (n > static_cast<long>(src->bytes_in_buffer)) {
        n -= static_cast<long>(src->bytes_in_buffer);
        fillInput(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<size_t>(n);
}

// Everything the decoder touches after setjmp lives here, so a longjmp back
// leaves nothing half-built on the stack.
struct Decoding {
    jpeg_decompress_struct cinfo;
    ReturningErrors errors;
    jpeg_source_mgr source;
};

// What libjpeg may take for whole-image buffers (a multi-scan JPEG keeps all its
// coefficients): bad data asking for more fails cleanly inside libjpeg instead of
// taking the memory. A baseline picture of the game needs none of it.
constexpr long kDecoderMemoryLimit = 8L << 20;

// One decoded row of `columns` pixels, three samples each, as picture pixels
// (opaque, 0xFFRRGGBB). Kept apart so the fuzz targets can leave this per-pixel
// loop out of their coverage (fuzz/coverage-ignore.txt).
void packRgbRow(const JSAMPLE* samples, uint32_t* out, int32_t columns) {
    for (int32_t k = 0; k < columns; ++k) {
        uint32_t r = samples[3 * k], g = samples[3 * k + 1], b = samples[3 * k + 2];
        out[k] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

bool decode(Decoding& job, const uint8_t* data, int32_t length, Vpicture* picture) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    int32_t width = picture->width, height = picture->height;
    auto* pixels = reinterpret_cast<uint32_t*>(picture->pixels.data);

    job.source.next_input_byte = data;
    job.source.bytes_in_buffer = static_cast<size_t>(length);
    job.source.init_source = initSource;
    job.source.fill_input_buffer = fillInput;
    job.source.skip_input_data = skipInput;
    job.source.resync_to_restart = jpeg_resync_to_restart;
    job.source.term_source = termSource;
    cinfo.src = &job.source;
    cinfo.mem->max_memory_to_use = kDecoderMemoryLimit;

    jpeg_read_header(&cinfo, TRUE);
    // The decoding work is the image's own size: it too must be what the bytes can hold.
    if (static_cast<int64_t>(cinfo.image_width) * cinfo.image_height >
        static_cast<int64_t>(kJpegPixelsPerByte) * length) {
        JpegProblem* problem = job.errors.problem;
        if (problem && !problem->text[0])
            std::snprintf(problem->text, sizeof problem->text,
                          "left blank: its JPEG claims %u x %u pixels from %d bytes", cinfo.image_width,
                          cinfo.image_height, length);
        return false;
    }
    bool mismatch = static_cast<int64_t>(cinfo.image_width) != width ||
                    static_cast<int64_t>(cinfo.image_height) != height;
    if (mismatch) {
        std::printf("jpegDecode width height mismatch\n");
        std::fflush(stdout);
        JpegProblem* problem = job.errors.problem;
        if (problem && !problem->text[0])
            std::snprintf(problem->text, sizeof problem->text, "is %d x %d but its JPEG is %u x %u", width,
                          height, cinfo.image_width, cinfo.image_height);
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        JpegProblem* problem = job.errors.problem;
        if (problem && !problem->text[0])
            std::snprintf(problem->text, sizeof problem->text, "left blank: %d colour components",
                          cinfo.output_components);
        return false;
    }

    int32_t imageWidth = static_cast<int32_t>(cinfo.output_width);
    int32_t rows = static_cast<int32_t>(cinfo.output_height);
    int32_t columns = width;
    JSAMPROW scanline;
    if (mismatch) {
        // The image's rows do not fit the picture's memory: use a row of libjpeg's own,
        // three samples a pixel.
        scanline = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(3 * imageWidth), 1)[0];
        if (rows > height) rows = height;
        if (columns > imageWidth) columns = imageWidth;
    } else {
        // The last 3 x width bytes of the picture's own memory: expanding a row left
        // to right never overtakes the bytes still to be read.
        scanline = reinterpret_cast<JSAMPROW>(pixels + width * height) - 3 * width;
    }
    for (int32_t y = 0; y < rows; ++y) {
        JSAMPROW row = scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
        packRgbRow(scanline, pixels + y * width, columns);
    }
    if (rows < static_cast<int32_t>(cinfo.output_height)) {
        jpeg_abort_decompress(&cinfo);
    } else {
        jpeg_finish_decompress(&cinfo);
    }
    return true;
}

} // namespace

bool decodeJpeg(const uint8_t* data, int32_t length, Vpicture* picture, JpegProblem* problem) {
    auto* pixels = picture->pixels.data;
    int32_t count = picture->pixels.length;
    if (!pixels || count <= 0 || count != picture->width * picture->height || length <= 0) return false;
    Decoding job;
    std::memset(&job, 0, sizeof job);
    job.cinfo.err = jpeg_std_error(&job.errors.standard);
    job.errors.standard.error_exit = returnToDecoder;
    job.errors.standard.emit_message = noteMessage;
    job.errors.problem = problem;
    volatile bool done = false;
    if (setjmp(job.errors.back) == 0) {
        jpeg_create_decompress(&job.cinfo);
        done = decode(job, data, length, picture);
    }
    jpeg_destroy_decompress(&job.cinfo);
    if (!done) std::memset(pixels, 0, static_cast<size_t>(count) * sizeof(int32_t));
    return done;
}
