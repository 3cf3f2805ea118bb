#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The picture archive's manifest (tools/README.md, "Manifest"): one entry a line,
//   INDEX NAME KIND ANCHORX ANCHORY SOURCE [key=value ...]
// in entry order, '#' starting a comment. It is the one list of the archive's
// pictures: mkarchive builds the archive from it and names the picture numbers the
// game's code uses after its entries.

struct ManifestEntry {
    int line = 0;     // source line, for messages
    std::string name; // empty for "-"
    char kind = 'j';  // 'j', 'r' or 'o'
    int anchorX = 0;  // 0..32767
    int anchorY = 0;
    std::string source;                        // a .png path under the assets folder, or a painter
    std::map<std::string, std::string> params; // the key=value words; none for a .png
};

// Parses manifest text into entries, numbered from 0 without gaps. On the first fault
// returns false with "fileName:LINE: what" in error. Whether a source that is not a
// .png names a painter is left to the caller.
bool parseArchiveManifest(std::string_view text, const std::string& fileName,
                          std::vector<ManifestEntry>& entries, std::string& error);

// True when a source names a PNG file (it ends in ".png") rather than a painter.
bool isPngSource(const std::string& source);

// The constant naming an entry's picture number: "kPicture" followed by the words of
// the name split at '_', each starting in capitals ("war_over" gives kPictureWarOver).
// Empty when the name holds anything but ASCII letters, digits and '_' or no letter
// or digit at all.
std::string pictureNumberName(const std::string& entryName);

// The C++ header of the picture numbers: one constant per named entry, in entry
// order, and kPictureCount, the number of entries. Fails when a name makes no
// constant or two entries make the same one, naming the manifest lines.
bool pictureNumbersHeader(const std::vector<ManifestEntry>& entries, const std::string& fileName,
                          std::string& header, std::string& error);
