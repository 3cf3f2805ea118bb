// mkmodels: builds the model package p3d.bin from a model table and the OBJ files it names.
//   mkmodels [-v] TABLE OUTPUT
// Exits 0 when the package was written; otherwise prints the first fault and exits 1
// without touching OUTPUT.

#include "tools/content/ModelBuilder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

int failWith(const std::string& message) {
    std::fprintf(stderr, "mkmodels: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (argc != 3 + int(verbose)) {
        std::fprintf(stderr, "usage: mkmodels [-v] TABLE OUTPUT\n");
        return 2;
    }
    std::string tablePath = argv[1 + int(verbose)];
    std::string outputPath = argv[2 + int(verbose)];

    std::string text, error;
    if (!readText(tablePath, text)) return failWith("cannot read " + tablePath);
    ModelTable table;
    if (!parseModelTable(text, tablePath, table, error)) return failWith(error);

    size_t slash = tablePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : tablePath.substr(0, slash + 1);
    std::vector<ObjFile> files;
    for (const std::string& source : table.sources) {
        std::string path = folder + source;
        if (!readText(path, text)) return failWith("cannot read " + path);
        files.emplace_back();
        if (!parseObj(text, path, files.back(), error)) return failWith(error);
    }

    ModelPackage package;
    std::vector<uint8_t> bytes;
    if (!buildModelPackage(table, files, package, error) || !writeModelPackage(package, bytes, error))
        return failWith(error);

    // Written beside the target and renamed over it, so a failed run never leaves half a file.
    std::string temporary = outputPath + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return failWith("cannot write " + temporary);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return failWith("cannot write " + outputPath);
    }

    if (verbose) {
        for (const PackageModel& m : package.models)
            std::printf("%-12s %5d vertices %4zu aliases %4d faces\n", m.name.c_str(), m.vertexCount(),
                        m.alias.size(), m.faceCount());
        std::printf("%s: %zu materials, %zu models, %zu bytes\n", outputPath.c_str(),
                    package.materials.size(), package.models.size(), bytes.size());
    }
    return 0;
}
