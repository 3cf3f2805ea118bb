/*
 * Encodes pictures as JPEGs whose header segments sit at fixed places, and checks bytes against
 * that layout. The encoder pins the libjpeg settings that decide which segments appear and how
 * long they are; the checker can then read fixed byte positions instead of walking from segment to
 * segment. kLayout and kStandardTables hold the expected positions and Huffman counts, and
 * sameSharedJpegHeader compares two headers apart from their frame size.
 */
#include "tools/formats/ArchiveJpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

// manager must stay the first member: libjpeg hands back only a pointer to it, and trapError casts
// that pointer to the whole struct.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so this saves the text and jumps back to the
// setjmp in encodeArchiveJpeg.
void trapError(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

unsigned bigEndian16(const std::vector<uint8_t>& b, size_t at) {
    return (unsigned(b[at]) << 8) | b[at + 1];
}

// A segment takes 2 marker bytes plus its length, so the next starts at offset + 2 + length: 20 +
// 2 + 67 = 89, and the last ends at 609 + 2 + 12 = 623.
struct Segment {
    size_t offset;
    uint8_t marker;
    unsigned length; // the segment's own length field: bytes after the marker
};

// The fixed layout of the shared header.
constexpr Segment kLayout[] = {
    {2, 0xE0, 16},    {20, 0xDB, 67},  {89, 0xDB, 67},   {158, 0xC0, 17}, {177, 0xC4, 31},
    {210, 0xC4, 181}, {393, 0xC4, 31}, {426, 0xC4, 181}, {609, 0xDA, 12},
};

// Code-length counts of the standard (Annex K) tables: DC luminance, AC luminance,
// DC chrominance, AC chrominance, with their class/id bytes.
struct HuffmanTable {
    uint8_t classAndId;
    uint8_t counts[16];
};
constexpr HuffmanTable kStandardTables[] = {
    {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}},
    {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
    {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
};

} // namespace

bool encodeArchiveJpeg(const RgbaImage& image, int quality, std::vector<uint8_t>& jpeg, std::string& error) {
    jpeg_compress_struct info;
    JpegErrorTrap trap;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Built before setjmp, so a jump out of libjpeg does not pass over its construction.
    std::vector<uint8_t> row(size_t(image.width) * 3);
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = trapError;
    if (setjmp(trap.jump)) {
        error = std::string("libjpeg: ") + trap.message;
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation values to 255, which keeps the tables 8-bit and each DQT
    // segment 67 bytes long.
    jpeg_set_quality(&info, quality, TRUE);
    // Optimised coding would write Huffman tables fitted to the picture, and the DHT lengths and
    // the offsets after them would shift.
    info.optimize_coding = FALSE;
    // Without a restart interval there is no DRI segment in the header and no restart marker in
    // the scan; checkArchiveJpegLayout would reject either.
    info.restart_interval = 0;
    info.restart_in_rows = 0;
    info.write_JFIF_header = TRUE;
    info.write_Adobe_marker = FALSE;
    // 4:2:0: luminance at full resolution, both chroma components halved each way.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = image.at(0, int(info.next_scanline));
        for (int x = 0; x < image.width; ++x) {
            row[size_t(x) * 3] = source[x * 4];
            row[size_t(x) * 3 + 1] = source[x * 4 + 1];
            row[size_t(x) * 3 + 2] = source[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after jpeg_finish_compress, and jpeg_mem_dest leaves the
    // memory to its caller, hence the copy and the free.
    jpeg.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

bool checkArchiveJpegLayout(const std::vector<uint8_t>& jpeg, int width, int height, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "JPEG header: " + what;
        return false;
    };
    // Covers the header and the two bytes of the end marker, so the fixed positions read below are
    // in range.
    if (jpeg.size() < kSharedJpegHeaderSize + 2) return fail("shorter than the shared header");
    if (jpeg[0] != 0xFF || jpeg[1] != 0xD8) return fail("no start-of-image marker at byte 0");
    for (const Segment& s : kLayout) {
        if (jpeg[s.offset] != 0xFF || jpeg[s.offset + 1] != s.marker)
            return fail("expected marker FF" + std::to_string(s.marker) + " (decimal) at byte " +
                        std::to_string(s.offset));
        if (bigEndian16(jpeg, s.offset + 2) != s.length)
            return fail("segment at byte " + std::to_string(s.offset) + " has length " +
                        std::to_string(bigEndian16(jpeg, s.offset + 2)) + ", expected " +
                        std::to_string(s.length));
    }
    if (std::memcmp(&jpeg[6], "JFIF\0", 5) != 0) return fail("APP0 is not a JFIF marker");
    if (jpeg[18] != 0 || jpeg[19] != 0) return fail("JFIF thumbnail present");
    if (jpeg[24] != 0x00 || jpeg[93] != 0x01) return fail("quantisation tables are not 8-bit tables 0 and 1");
    if (jpeg[162] != 8) return fail("sample precision is not 8 bits");
    if (bigEndian16(jpeg, kSofHeightOffset) != unsigned(height) ||
        bigEndian16(jpeg, kSofWidthOffset) != unsigned(width))
        return fail("frame size " + std::to_string(bigEndian16(jpeg, kSofWidthOffset)) + "x" +
                    std::to_string(bigEndian16(jpeg, kSofHeightOffset)) + " at bytes 163-166, expected " +
                    std::to_string(width) + "x" + std::to_string(height));
    if (jpeg[167] != 3 || jpeg[613] != 3) return fail("not three colour components");
    // Each is a DHT offset from kLayout plus 4, past the marker and the length: 177 + 4 = 181.
    const size_t tableAt[] = {181, 214, 397, 430};
    for (int t = 0; t < 4; ++t) {
        const HuffmanTable& standard = kStandardTables[t];
        if (jpeg[tableAt[t]] != standard.classAndId ||
            std::memcmp(&jpeg[tableAt[t] + 1], standard.counts, 16) != 0)
            return fail("Huffman table at byte " + std::to_string(tableAt[t]) + " is not the standard one");
    }
    if (jpeg[620] != 0 || jpeg[621] != 63 || jpeg[622] != 0) return fail("scan is not a full baseline scan");
    // The scan data: only stuffed FF 00 pairs until the final end-of-image marker.
    size_t end = jpeg.size() - 2;
    if (jpeg[end] != 0xFF || jpeg[end + 1] != 0xD9)
        return fail("data does not end with the end-of-image marker");
    // When i is end - 1 the next byte is the FF of the end marker, so scan data cannot finish on a
    // bare FF.
    for (size_t i = kSharedJpegHeaderSize; i < end; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] != 0x00)
            return fail("marker FF" + std::to_string(jpeg[i + 1]) +
                        " (decimal) inside the scan data at byte " + std::to_string(i));
    return true;
}

// Compares bytes 0 to 162, then 623 - 165 - 2 = 456 bytes from 167 to 622, stepping over height
// and width.
bool sameSharedJpegHeader(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, kSofHeightOffset) == 0 &&
           std::memcmp(a + kSofWidthOffset + 2, b + kSofWidthOffset + 2,
                       kSharedJpegHeaderSize - kSofWidthOffset - 2) == 0;
}
