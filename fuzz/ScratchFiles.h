#pragma once
// The scratch data folder of the fuzz targets and of the tests that replay their
// kept inputs: each input is written there as the file its reader opens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/Files.h"

namespace readerdrivers {

// A private folder in memory (/dev/shm) where there is one, else under /tmp,
// made the program folder on every call; it goes with everything in it when the
// program exits (or earlier, by the caller's choice). Every input is written and
// read there: on a disk's file system, rewriting the files on every run cost
// more than reading them.
inline const std::string& scratchFolder() {
    // Kept for the whole run (never destroyed) so the clean-up at exit can still read it.
    static const std::string* folder = [] {
        char inMemory[] = "/dev/shm/korvane-fuzz-XXXXXX";
        char onDisk[] = "/tmp/korvane-fuzz-XXXXXX";
        const char* made = mkdtemp(inMemory);
        if (!made) made = mkdtemp(onDisk);
        if (!made) return new std::string("/tmp");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return new std::string(made);
    }();
    setProgramFolder(folder->c_str());
    return *folder;
}

// Writes the bytes as `name` in the scratch folder.
inline void writeFile(const std::string& name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen((scratchFolder() + "/" + name).c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace readerdrivers
