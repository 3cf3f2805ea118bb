// mklayout: builds the battlefield drawing "layout" (an uncompressed SWF) from its text source.
//
//     mklayout [--summary FILE] SOURCE OUTPUT
//
// --summary writes what went into the file (tags, fill styles, edge counts) for the checks that
// read the drawing back with other SWF readers.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/formats/LayoutPlan.h"
#include "tools/formats/LayoutSource.h"
#include "tools/formats/LayoutSwf.h"

namespace {

// Appends the file to `text` in 4096-byte pieces. A read of 0 bytes ends the loop both at the end
// of the file and on an error, so ferror tells the two apart. An empty file succeeds and adds
// nothing.
bool readText(const char* path, std::string& text) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The file is closed even after a short write, and a failing fclose counts as failure because
// buffered bytes may reach the disk only then.
bool writeBytes(const char* path, const void* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int usage() {
    std::fprintf(stderr, "usage: mklayout [--summary FILE] SOURCE OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* summaryPath = nullptr;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        // As the last argument, --summary has no value to take, so it falls to the next test and
        // ends in the usage text.
        if (std::strcmp(argv[i], "--summary") == 0 && i + 1 < argc)
            summaryPath = argv[++i];
        else if (argv[i][0] == '-')
            return usage();
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2) return usage();

    std::string text, error;
    if (!readText(paths[0], text)) {
        std::fprintf(stderr, "mklayout: cannot read %s\n", paths[0]);
        return 1;
    }
    Layout layout;
    if (!parseLayout(text, layout, error)) {
        std::fprintf(stderr, "%s: %s\n", paths[0], error.c_str());
        return 1;
    }
    // The check and the writer share this one plan. Both parsing and checking come before OUTPUT
    // is opened, so a faulty source leaves an existing drawing untouched.
    LayoutPlan plan = planLayout(layout);
    if (!checkLayout(layout, plan, error)) {
        std::fprintf(stderr, "%s: %s\n", paths[0], error.c_str());
        return 1;
    }
    LayoutSwfSummary summary;
    std::vector<uint8_t> swf = writeLayoutSwf(layout, plan, &summary);
    if (!writeBytes(paths[1], swf.data(), swf.size())) {
        std::fprintf(stderr, "mklayout: cannot write %s\n", paths[1]);
        return 1;
    }
    // Written last: a failure here exits with 1 although OUTPUT is already complete.
    if (summaryPath) {
        std::string s = summary.text();
        if (!writeBytes(summaryPath, s.data(), s.size())) {
            std::fprintf(stderr, "mklayout: cannot write %s\n", summaryPath);
            return 1;
        }
    }
    return 0;
}
