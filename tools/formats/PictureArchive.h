#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/RgbaImage.h"

// Writer of the picture archive: one logical stream of
//   entry count N, scratch size S (compact numbers),
//   N records {entry size (compact), name length (1 byte), name},
//   the entries back to back,
// cut into part files of kArchivePartSize bytes (the last one shorter).
// An entry is kind, width, height, anchorX, anchorY (compact numbers), then for
// kind 'j' the alpha length A, the JPEG data and A alpha run codes; for 'r' and 'o'
// the raw picture codes.

inline constexpr size_t kArchivePartSize = 32768;

struct ArchivePicture {
    std::string name; // at most 255 bytes; may be empty
    char kind = 'j';  // 'j' JPEG (alpha runs when not fully opaque), 'r' raw, 'o' raw and opaque
    int anchorX = 0;  // not negative
    int anchorY = 0;
    RgbaImage image; // 1 to 32767 pixels each way (JPEG: at most 65500)
};

struct ArchiveEntryInfo {
    std::string name;
    char kind = 0;
    int width = 0, height = 0;
    size_t size = 0;        // bytes of the whole entry
    size_t offset = 0;      // stream position of its first byte (set by finish)
    size_t alphaBytes = 0;  // 'j': the alpha run codes
    int softenedPixels = 0; // raw: see encodeRawPicture
};

class PictureArchiveWriter {
public:
    // Encodes one picture as the next entry. The first entry must be a JPEG: it
    // is stored whole and its first 623 bytes become the shared header; every later
    // JPEG is checked against that header and stored without it. Returns false
    // with a message on any picture the format cannot hold.
    bool add(const ArchivePicture& picture, std::string& error);

    // The whole stream. Fails when there are no entries or when the entry table
    // would not end within the first part (its names are read straight from the
    // first part file).
    bool finish(std::vector<uint8_t>& stream, std::string& error);

    const std::vector<ArchiveEntryInfo>& entries() const { return m_info; }
    // The scratch size S written by finish: 623 + the largest entry.
    size_t scratchSize() const;

private:
    std::vector<std::vector<uint8_t>> m_data;
    std::vector<ArchiveEntryInfo> m_info;
    std::vector<uint8_t> m_sharedHeader;
};

// The stream cut into parts of kArchivePartSize bytes, the last one shorter (and
// not empty).
std::vector<std::vector<uint8_t>> splitArchiveParts(const std::vector<uint8_t>& stream);

// Writes parts as folder/name0.bin, name1.bin, ... and removes stale higher-numbered
// parts left by an earlier, longer archive. Returns false with a message on an I/O error.
bool writeArchiveParts(const std::string& folder, const std::string& name,
                       const std::vector<std::vector<uint8_t>>& parts, std::string& error);

// A copy of image whose fully transparent pixels take the colours of their visible
// neighbours, so that JPEG coding does not ring at the edges of the visible part.
RgbaImage bleedTransparentColours(const RgbaImage& image);
