#pragma once
// The scratch data folder of the fuzz targets and of the tests that replay their
// kept inputs: each input is written there as the file its reader opens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/Files.h"
#include "tests/support/TempFolder.h"

namespace readerdrivers {

// A private folder in memory (/dev/shm) where there is one, else under the
// system's temporary folder, made the program folder on every call; it goes with
// everything in it when the program exits (or earlier, by the caller's choice).
// Every input is written and read there: on a disk's file system, rewriting the
// files on every run cost more than reading them.
inline const std::string& scratchFolder() {
    static const TempFolder folder("korvane-fuzz", "/dev/shm");
    setProgramFolder(folder.path().c_str());
    return folder.path();
}

// Writes the bytes as `name` in the scratch folder.
inline void writeFile(const std::string& name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen((scratchFolder() + "/" + name).c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace readerdrivers
