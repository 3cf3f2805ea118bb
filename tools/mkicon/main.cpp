// mkicon: paints the game's icon at the sizes a desktop wants.
//
//     mkicon --out DIR [--sizes 16,32,...] [--source FILE.cpp --size N]
//
// Writes DIR/korvane-NxN.png for each size (the hicolor theme's PNGs), and with
// --source a C++ file defining the window icon: N x N pixels, 0xAARRGGBB words.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/TitleArt.h"
#include "tools/formats/Png.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: mkicon --out DIR [--sizes 16,32,48,64,128,256] [--source FILE.cpp --size N]\n");
    return 2;
}

bool paint(int size, RgbaImage& image) {
    std::string error;
    if (paintTitleArt("icon", size, size, "", image, error)) return true;
    std::fprintf(stderr, "mkicon: %s\n", error.c_str());
    return false;
}

// The window icon as a definition of `kWindowIcon` (see shell/sdl/WindowIcon.h).
bool writeSource(const std::string& path, int size, const RgbaImage& image) {
    std::ofstream out(path);
    out << "// Made by tools/mkicon from the icon painter; do not edit.\n"
           "#include \"shell/sdl/WindowIcon.h\"\n\n"
           "const int32_t kWindowIconSize = "
        << size << ";\nconst uint32_t kWindowIcon[" << size * size << "] = {\n";
    for (int i = 0; i < size * size; ++i) {
        const uint8_t* p = &image.rgba[size_t(i) * 4];
        char word[16];
        std::snprintf(word, sizeof word, "0x%02x%02x%02x%02x,", p[3], p[0], p[1], p[2]);
        out << word << ((i + 1) % 8 == 0 ? "\n" : " ");
    }
    out << "};\n";
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    std::string out, source, sizeList = "16,32,48,64,128,256";
    int sourceSize = 64;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--out")
            out = value;
        else if (arg == "--sizes")
            sizeList = value;
        else if (arg == "--source")
            source = value;
        else if (arg == "--size")
            sourceSize = std::atoi(value.c_str());
        else
            return usage();
    }
    if (out.empty() || argc % 2 == 0 || sourceSize < 16 || sourceSize > 256) return usage();

    std::vector<int> sizes;
    std::stringstream list(sizeList);
    for (std::string item; std::getline(list, item, ',');) {
        int n = std::atoi(item.c_str());
        if (n < 16 || n > 1024) return usage();
        sizes.push_back(n);
    }
    for (int n : sizes) {
        RgbaImage image;
        if (!paint(n, image)) return 1;
        std::string error, path = out + "/korvane-" + std::to_string(n) + "x" + std::to_string(n) + ".png";
        if (!writePng(path, image, error)) {
            std::fprintf(stderr, "mkicon: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    if (!source.empty()) {
        RgbaImage image;
        if (!paint(sourceSize, image)) return 1;
        if (!writeSource(source, sourceSize, image)) {
            std::fprintf(stderr, "mkicon: cannot write %s\n", source.c_str());
            return 1;
        }
    }
    return 0;
}
