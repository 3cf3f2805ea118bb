/*
 * Encodes pictures into archive entries, joins them into one stream and writes that stream as
 * numbered part files. PictureArchiveWriter keeps the bytes of an entry in m_data and its
 * description at the same index in m_info; entry 0 also supplies the shared header that later JPEG
 * entries leave out. Entries are added first, finish lays out the table and the data in that same
 * order, and splitArchiveParts and writeArchiveParts then take the stream to disk. An entry is
 * recorded only once it is complete, so a refused picture leaves the lists unchanged.
 */
#include "tools/formats/PictureArchive.h"

#include <algorithm>
#include <cstdio>

#include "tools/formats/ArchiveJpeg.h"
#include "tools/formats/CompactNumber.h"
#include "tools/formats/PictureCodes.h"

bool PictureArchiveWriter::add(const ArchivePicture& picture, std::string& error) {
    const RgbaImage& image = picture.image;
    // m_info.size() is the index this picture will get if it is accepted.
    std::string label = "entry " + std::to_string(m_info.size()) + " (" + picture.name + ")";
    auto fail = [&](const std::string& what) {
        error = label + ": " + what;
        return false;
    };
    // finish stores the name length in a single byte.
    if (picture.name.size() > 255) return fail("name longer than 255 bytes");
    if (image.width < 1 || image.height < 1 || image.width > 32767 || image.height > 32767)
        return fail("size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " is outside 1..32767");
    // The anchors are cast to uint32_t below, where a negative value would turn into a huge one.
    if (picture.anchorX < 0 || picture.anchorY < 0) return fail("negative anchor");
    if (picture.kind != 'j' && picture.kind != 'r' && picture.kind != 'o')
        return fail(std::string("unknown kind '") + picture.kind + "'");
    if (m_info.empty() && picture.kind != 'j') return fail("the first entry must be a JPEG");
    // Kinds 'r' and 'o' go through the same encoder; only this check and the stored kind set them
    // apart.
    if (picture.kind == 'o' && !image.fullyOpaque()) return fail("kind 'o' but the picture has transparency");

    ArchiveEntryInfo info;
    info.name = picture.name;
    info.kind = picture.kind;
    info.width = image.width;
    info.height = image.height;
    std::vector<uint8_t> data;
    appendCompactNumber(data, uint8_t(picture.kind));
    appendCompactNumber(data, uint32_t(image.width));
    appendCompactNumber(data, uint32_t(image.height));
    appendCompactNumber(data, uint32_t(picture.anchorX));
    appendCompactNumber(data, uint32_t(picture.anchorY));
    if (picture.kind == 'j') {
        bool opaque = image.fullyOpaque();
        std::vector<uint8_t> jpeg;
        // JPEG holds no alpha, so hidden pixels are coded too and get neighbouring colours first.
        // The alpha runs further down are taken from the original image.
        if (!encodeArchiveJpeg(opaque ? image : bleedTransparentColours(image), kArchiveJpegQuality, jpeg,
                               error))
            return fail(error);
        // Handing error to fail, which assigns to error, works because the new message is built in
        // full before the assignment.
        if (!checkArchiveJpegLayout(jpeg, image.width, image.height, error)) return fail(error);
        std::vector<uint8_t> alpha;
        if (!opaque) alpha = encodeAlphaRuns(image);
        // The length goes before the JPEG data although the runs come after it; an opaque picture
        // writes 0.
        appendCompactNumber(data, uint32_t(alpha.size()));
        if (m_info.empty()) {
            m_sharedHeader.assign(jpeg.begin(), jpeg.begin() + kSharedJpegHeaderSize);
            data.insert(data.end(), jpeg.begin(), jpeg.end());
        } else {
            if (!sameSharedJpegHeader(jpeg.data(), m_sharedHeader.data()))
                return fail("JPEG header differs from the shared header of entry 0");
            // Skips the header that was just found to match: with 623 shared bytes, a 5000-byte
            // JPEG adds 4377.
            data.insert(data.end(), jpeg.begin() + kSharedJpegHeaderSize, jpeg.end());
        }
        data.insert(data.end(), alpha.begin(), alpha.end());
        info.alphaBytes = alpha.size();
    } else {
        RawPictureReport report;
        std::vector<uint8_t> codes = encodeRawPicture(image, &report);
        data.insert(data.end(), codes.begin(), codes.end());
        info.softenedPixels = report.softenedPixels;
    }
    // Taken after the last append, because finish writes this as the entry size and scratchSize
    // builds on it.
    info.size = data.size();
    m_data.push_back(std::move(data));
    m_info.push_back(info);
    return true;
}

size_t PictureArchiveWriter::scratchSize() const {
    size_t largest = 0;
    for (const ArchiveEntryInfo& info : m_info) largest = std::max(largest, info.size);
    // Leaves room for any entry with the shared header put in front: with entries of 900 and 2000
    // bytes the result is 2623.
    return kSharedJpegHeaderSize + largest;
}

bool PictureArchiveWriter::finish(std::vector<uint8_t>& stream, std::string& error) {
    if (m_info.empty()) {
        error = "the archive has no entries";
        return false;
    }
    // The stream is rebuilt from the kept entries, so finish can run again after further adds.
    stream.clear();
    appendCompactNumber(stream, uint32_t(m_info.size()));
    appendCompactNumber(stream, uint32_t(scratchSize()));
    for (const ArchiveEntryInfo& info : m_info) {
        appendCompactNumber(stream, uint32_t(info.size));
        stream.push_back(uint8_t(info.name.size()));
        stream.insert(stream.end(), info.name.begin(), info.name.end());
    }
    // At this point the stream holds only the counts and the table, so this measures the table's
    // end. Exactly 32768 bytes still fits.
    if (stream.size() > kArchivePartSize) {
        error = "the entry table takes " + std::to_string(stream.size()) +
                " bytes and would cross the end of the first part (" + std::to_string(kArchivePartSize) +
                "): use fewer or shorter names";
        return false;
    }
    for (size_t i = 0; i < m_info.size(); ++i) {
        // Offsets count from the start of the stream, table included: offset 40000 lies in part 1
        // at byte 7232.
        m_info[i].offset = stream.size();
        stream.insert(stream.end(), m_data[i].begin(), m_data[i].end());
    }
    return true;
}

std::vector<std::vector<uint8_t>> splitArchiveParts(const std::vector<uint8_t>& stream) {
    std::vector<std::vector<uint8_t>> parts;
    // 70000 bytes give parts of 32768, 32768 and 4464. An exact multiple leaves no empty last
    // part, and an empty stream gives no parts.
    for (size_t at = 0; at < stream.size(); at += kArchivePartSize) {
        size_t end = std::min(stream.size(), at + kArchivePartSize);
        parts.emplace_back(stream.begin() + long(at), stream.begin() + long(end));
    }
    return parts;
}

bool writeArchiveParts(const std::string& folder, const std::string& name,
                       const std::vector<std::vector<uint8_t>>& parts, std::string& error) {
    auto partPath = [&](size_t k) { return folder + "/" + name + std::to_string(k) + ".bin"; };
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string path = partPath(k);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            error = "cannot create " + path;
            return false;
        }
        bool written = std::fwrite(parts[k].data(), 1, parts[k].size(), file) == parts[k].size();
        // fclose comes first in the condition so the file is closed even after a short write;
        // buffered data can also fail to reach the disk only at this point.
        if (std::fclose(file) != 0 || !written) {
            error = "cannot write " + path;
            return false;
        }
    }
    // Starts at the first number not written and stops at the first failed removal: 3 new parts
    // over an old 0 to 4 delete 3 and 4, but files beyond a gap in the numbering remain.
    for (size_t k = parts.size(); std::remove(partPath(k).c_str()) == 0; ++k) {
    }
    return true;
}

RgbaImage bleedTransparentColours(const RgbaImage& image) {
    RgbaImage result = image;
    int w = image.width, h = image.height;
    std::vector<uint8_t> known(size_t(w) * size_t(h));
    // Any alpha above 0 counts as visible, and those pixels are never changed.
    for (size_t i = 0; i < known.size(); ++i) known[i] = image.rgba[i * 4 + 3] != 0;
    // Grow the visible colours outwards a ring of pixels per pass.
    for (int pass = 0; pass < 16; ++pass) {
        // Pixels filled in this pass are marked only in next, so they do not serve as sources
        // until the following pass; otherwise colours would smear in scan order.
        std::vector<uint8_t> next = known;
        bool grew = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[size_t(y) * size_t(w) + size_t(x)]) continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h ||
                            !known[size_t(ny) * size_t(w) + size_t(nx)])
                            continue;
                        const uint8_t* p = result.at(nx, ny);
                        for (int c = 0; c < 3; ++c) sum[c] += p[c];
                        ++n;
                    }
                // No coloured neighbour yet; a later pass may reach this pixel.
                if (n == 0) continue;
                uint8_t* p = result.at(x, y);
                // Averages with truncation, so 10 and 11 give 10. Only the three colour bytes
                // change and alpha stays 0.
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / n);
                next[size_t(y) * size_t(w) + size_t(x)] = 1;
                grew = true;
            }
        known.swap(next);
        // Ends early once nothing is left to fill, or at once for a wholly transparent image.
        // Pixels more than 16 steps from a visible one keep their original colours.
        if (!grew) break;
    }
    return result;
}
