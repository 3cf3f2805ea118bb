// mkarchive: builds the picture archive parts NAME0.bin, NAME1.bin, ... from a
// manifest (see tools/README.md).
//
//   mkarchive --manifest FILE --out DIR [--assets DIR] [--name NAME] [--preview DIR]
//             [--sheet FILE.png] [--list]
// --preview writes every source picture as NAME_INDEX.png into DIR, --sheet all of
// them on one contact sheet, --list prints the entry table with stream offsets.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/ContentPainters.h"
#include "tools/common/PictureArchive.h"
#include "tools/common/Png.h"

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: mkarchive --manifest FILE --out DIR [--assets DIR] [--name NAME] [--preview DIR] [--sheet "
        "FILE.png] [--list]\n"
        "manifest lines: INDEX NAME KIND ANCHORX ANCHORY SOURCE [key=value ...]\n"
        "  NAME '-' for none; KIND j, r or o; SOURCE a .png under the assets folder or a painter:\n%s",
        contentPainterHelp());
}

bool parseAnchor(const std::string& text, int& value) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return value <= 32767;
}

// Reads the manifest into pictures; messages name the file and line.
bool readManifest(const std::string& path, const std::string& assets, std::vector<ArchivePicture>& pictures,
                  std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string index, name, kind, ax, ay, source;
        if (!(words >> index)) continue;
        if (!(words >> name >> kind >> ax >> ay >> source))
            return fail("expected INDEX NAME KIND ANCHORX ANCHORY SOURCE");
        if (index != std::to_string(pictures.size()))
            return fail("index " + index + " out of order, expected " + std::to_string(pictures.size()));
        ArchivePicture picture;
        picture.name = name == "-" ? "" : name;
        if (kind.size() != 1) return fail("kind must be j, r or o");
        picture.kind = kind[0];
        if (!parseAnchor(ax, picture.anchorX) || !parseAnchor(ay, picture.anchorY))
            return fail("anchors must be whole numbers 0..32767");
        PainterParams params;
        for (std::string word; words >> word;) {
            size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0) return fail("expected key=value, got " + word);
            params[word.substr(0, eq)] = word.substr(eq + 1);
        }
        std::string problem;
        if (source.size() > 4 && source.compare(source.size() - 4, 4, ".png") == 0) {
            if (!params.empty()) return fail("a PNG source takes no parameters");
            if (!readPng(assets + "/" + source, picture.image, problem)) return fail(problem);
        } else if (isContentPainter(source)) {
            if (!paintContent(source, params, picture.image, problem)) return fail(problem);
        } else {
            return fail("source " + source + " is neither a .png nor a painter");
        }
        pictures.push_back(std::move(picture));
    }
    return true;
}

// All pictures side by side over a checker board that shows their transparency.
RgbaImage contactSheet(const std::vector<ArchivePicture>& pictures) {
    const int sheetWidth = 1000, gap = 6;
    int x = gap, y = gap, rowHeight = 0;
    std::vector<std::pair<int, int>> places;
    for (const ArchivePicture& p : pictures) {
        if (x + p.image.width + gap > sheetWidth && x > gap) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        places.emplace_back(x, y);
        x += p.image.width + gap;
        rowHeight = std::max(rowHeight, p.image.height);
    }
    RgbaImage sheet(sheetWidth, y + rowHeight + gap);
    for (int sy = 0; sy < sheet.height; ++sy)
        for (int sx = 0; sx < sheet.width; ++sx)
            sheet.set(sx, sy, ((sx / 8 + sy / 8) % 2) ? 0x9a9a9a : 0x6a6a6a);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const RgbaImage& image = pictures[i].image;
        for (int py = 0; py < image.height; ++py)
            for (int px = 0; px < image.width; ++px) {
                const uint8_t* s = image.at(px, py);
                uint8_t* d = sheet.at(places[i].first + px, places[i].second + py);
                for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * s[3] + d[c] * (255 - s[3]) + 127) / 255);
            }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    std::string manifest, assets = ".", out, name = "app", preview, sheet;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--list") {
            list = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        std::string value = argv[++i];
        if (arg == "--manifest")
            manifest = value;
        else if (arg == "--assets")
            assets = value;
        else if (arg == "--out")
            out = value;
        else if (arg == "--name")
            name = value;
        else if (arg == "--preview")
            preview = value;
        else if (arg == "--sheet")
            sheet = value;
        else {
            usage();
            return 2;
        }
    }
    if (manifest.empty() || out.empty() || name.empty() || name.find('/') != std::string::npos) {
        usage();
        return 2;
    }

    std::vector<ArchivePicture> pictures;
    std::string error;
    if (!readManifest(manifest, assets, pictures, error)) {
        std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
        return 1;
    }
    PictureArchiveWriter writer;
    for (const ArchivePicture& picture : pictures)
        if (!writer.add(picture, error)) {
            std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
            return 1;
        }
    std::vector<uint8_t> stream;
    if (!writer.finish(stream, error)) {
        std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::vector<uint8_t>> parts = splitArchiveParts(stream);
    if (!writeArchiveParts(out, name, parts, error)) {
        std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
        return 1;
    }

    std::string spanning;
    int softened = 0;
    for (size_t i = 0; i < writer.entries().size(); ++i) {
        const ArchiveEntryInfo& e = writer.entries()[i];
        size_t first = e.offset / kArchivePartSize, last = (e.offset + e.size - 1) / kArchivePartSize;
        if (first != last) spanning += " " + std::to_string(i);
        softened += e.softenedPixels;
        if (list)
            std::printf("  %3zu %-14s %c %4dx%-4d %6zu bytes at %6zu (part %zu%s)%s%s\n", i, e.name.c_str(),
                        e.kind, e.width, e.height, e.size, e.offset, first, first != last ? "+" : "",
                        (e.alphaBytes ? " alpha " + std::to_string(e.alphaBytes) : std::string()).c_str(),
                        e.softenedPixels ? (" softened " + std::to_string(e.softenedPixels)).c_str() : "");
        if (!preview.empty()) {
            std::string path = preview + "/" + name + "_" + std::to_string(i) + ".png";
            if (!writePng(path, pictures[i].image, error)) {
                std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
                return 1;
            }
        }
    }
    std::printf(
        "mkarchive: %s/%s0.bin..%s%zu.bin: %zu entries, %zu bytes, scratch %zu; entries across parts:%s\n",
        out.c_str(), name.c_str(), name.c_str(), parts.size() - 1, writer.entries().size(), stream.size(),
        writer.scratchSize(), spanning.empty() ? " none" : spanning.c_str());
    if (!sheet.empty() && !writePng(sheet, contactSheet(pictures), error)) {
        std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
        return 1;
    }
    if (softened) std::printf("  %d opaque pixels after transparent runs stored at 3/4 coverage\n", softened);
    return 0;
}
