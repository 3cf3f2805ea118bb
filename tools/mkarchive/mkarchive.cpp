// mkarchive: builds the picture archive parts NAME0.bin, NAME1.bin, ... from a
// manifest, and the header naming its picture numbers (see tools/README.md).
//
//   mkarchive --manifest FILE [--out DIR] [--header FILE.h] [--assets DIR] [--name NAME]
//             [--preview DIR] [--sheet FILE.png] [--list]
// --header writes the picture numbers as C++ constants (rewriting the file only when
// its text changes); --preview writes every source picture as NAME_INDEX.png into DIR,
// --sheet all of them on one contact sheet, --list prints the entry table with stream
// offsets.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/ContentPainters.h"
#include "tools/formats/ArchiveManifest.h"
#include "tools/formats/PictureArchive.h"
#include "tools/formats/Png.h"

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: mkarchive --manifest FILE [--out DIR] [--header FILE.h] [--assets DIR] [--name NAME]\n"
        "                 [--preview DIR] [--sheet FILE.png] [--list]   (at least one of --out and "
        "--header)\n"
        "manifest lines: INDEX NAME KIND ANCHORX ANCHORY SOURCE [key=value ...]\n"
        "  NAME '-' for none; KIND j, r or o; SOURCE a .png under the assets folder or a painter:\n%s",
        contentPainterHelp());
}

// The whole of a file, or false with a message.
bool readText(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    text = content.str();
    return true;
}

// Paints or reads every entry's picture; messages name the manifest and line.
bool makePictures(const std::vector<ManifestEntry>& entries, const std::string& manifest,
                  const std::string& assets, std::vector<ArchivePicture>& pictures, std::string& error) {
    for (const ManifestEntry& entry : entries) {
        ArchivePicture picture;
        picture.name = entry.name;
        picture.kind = entry.kind;
        picture.anchorX = entry.anchorX;
        picture.anchorY = entry.anchorY;
        std::string problem;
        bool made = false;
        if (isPngSource(entry.source))
            made = readPng(assets + "/" + entry.source, picture.image, problem);
        else if (isContentPainter(entry.source))
            made = paintContent(entry.source, entry.params, picture.image, problem);
        else
            problem = "source " + entry.source + " is neither a .png nor a painter";
        if (!made) {
            error = manifest + ":" + std::to_string(entry.line) + ": " + problem;
            return false;
        }
        pictures.push_back(std::move(picture));
    }
    return true;
}

// Writes text to path unless the file already holds exactly that, so that what
// includes it is not rebuilt for nothing.
bool writeIfChanged(const std::string& path, const std::string& text, std::string& error) {
    std::string old, ignored;
    if (readText(path, old, ignored) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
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

struct Options {
    std::string manifest, assets = ".", out, name = "app", preview, sheet, header;
    bool list = false;
};

// False on an unknown option, a missing value, or neither --out nor --header.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--list") {
            o.list = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (arg == "--manifest")
            o.manifest = value;
        else if (arg == "--assets")
            o.assets = value;
        else if (arg == "--out")
            o.out = value;
        else if (arg == "--name")
            o.name = value;
        else if (arg == "--preview")
            o.preview = value;
        else if (arg == "--sheet")
            o.sheet = value;
        else if (arg == "--header")
            o.header = value;
        else
            return false;
    }
    return !o.manifest.empty() && (!o.out.empty() || !o.header.empty()) && !o.name.empty() &&
           o.name.find('/') == std::string::npos;
}

int fail(const std::string& error) {
    std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
    return 1;
}

// Builds and writes the archive parts, then reports what crosses parts (and with
// --list, --preview and --sheet, the entries and their pictures).
int buildArchive(const Options& o, const std::vector<ManifestEntry>& entries) {
    const std::string& out = o.out;
    const std::string& name = o.name;
    std::vector<ArchivePicture> pictures;
    std::string error;
    if (!makePictures(entries, o.manifest, o.assets, pictures, error)) return fail(error);
    PictureArchiveWriter writer;
    for (const ArchivePicture& picture : pictures)
        if (!writer.add(picture, error)) return fail(error);
    std::vector<uint8_t> stream;
    if (!writer.finish(stream, error)) return fail(error);
    std::vector<std::vector<uint8_t>> parts = splitArchiveParts(stream);
    if (!writeArchiveParts(out, name, parts, error)) return fail(error);

    std::string spanning;
    int softened = 0;
    for (size_t i = 0; i < writer.entries().size(); ++i) {
        const ArchiveEntryInfo& e = writer.entries()[i];
        size_t first = e.offset / kArchivePartSize, last = (e.offset + e.size - 1) / kArchivePartSize;
        if (first != last) spanning += " " + std::to_string(i);
        softened += e.softenedPixels;
        if (o.list)
            std::printf("  %3zu %-14s %c %4dx%-4d %6zu bytes at %6zu (part %zu%s)%s%s\n", i, e.name.c_str(),
                        e.kind, e.width, e.height, e.size, e.offset, first, first != last ? "+" : "",
                        (e.alphaBytes ? " alpha " + std::to_string(e.alphaBytes) : std::string()).c_str(),
                        e.softenedPixels ? (" softened " + std::to_string(e.softenedPixels)).c_str() : "");
        if (!o.preview.empty()) {
            std::string path = o.preview + "/" + name + "_" + std::to_string(i) + ".png";
            if (!writePng(path, pictures[i].image, error)) return fail(error);
        }
    }
    std::printf(
        "mkarchive: %s/%s0.bin..%s%zu.bin: %zu entries, %zu bytes, scratch %zu; entries across parts:%s\n",
        out.c_str(), name.c_str(), name.c_str(), parts.size() - 1, writer.entries().size(), stream.size(),
        writer.scratchSize(), spanning.empty() ? " none" : spanning.c_str());
    if (!o.sheet.empty() && !writePng(o.sheet, contactSheet(pictures), error)) return fail(error);
    if (softened) std::printf("  %d opaque pixels after transparent runs stored at 3/4 coverage\n", softened);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    std::string text, error, header;
    std::vector<ManifestEntry> entries;
    if (!readText(options.manifest, text, error) ||
        !parseArchiveManifest(text, options.manifest, entries, error))
        return fail(error);
    if (!options.header.empty()) {
        const std::string base = options.manifest.substr(options.manifest.find_last_of('/') + 1);
        if (!pictureNumbersHeader(entries, base, header, error) ||
            !writeIfChanged(options.header, header, error))
            return fail(error);
    }
    return options.out.empty() ? 0 : buildArchive(options, entries);
}
