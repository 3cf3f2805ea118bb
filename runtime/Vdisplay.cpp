#include "runtime/Vdisplay.h"

#include <cstdio>
#include <cstring>

#include "runtime/Files.h"

bool Vdisplay::readFile(const char* name, ByteArray bytes) {
    char path[kMaxPath];
    return resolvePath(name, path) && readPath(path, bytes);
}

bool Vdisplay::writeFile(const char* name, ByteArray bytes) {
    char path[kMaxPath];
    return resolvePath(name, path) && writePath(path, bytes);
}

bool Vdisplay::readSaveFile(const char* name, ByteArray bytes) {
    char path[kMaxPath];
    return resolveSavePath(name, path) && readPath(path, bytes);
}

bool Vdisplay::writeSaveFile(const char* name, ByteArray bytes) {
    char path[kMaxPath];
    return resolveSavePath(name, path) && writePath(path, bytes);
}

bool Vdisplay::readPath(const char* path, ByteArray bytes) {
    std::FILE* file = openRegularFile(path);
    if (!file) return false;
    size_t got = bytes.data ? std::fread(bytes.data, 1, static_cast<size_t>(bytes.length), file) : 0;
    std::fclose(file);
    return got == static_cast<size_t>(bytes.length);
}

bool Vdisplay::writePath(const char* path, ByteArray bytes) {
    char temporary[kMaxPath];
    size_t n = std::strlen(path);
    if (n + 5 > static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(temporary, path, n);
    std::memcpy(temporary + n, ".tmp", 5);

    std::FILE* file = std::fopen(temporary, "wb");
    if (!file) return false;
    size_t length = bytes.data ? static_cast<size_t>(bytes.length) : 0;
    bool ok = std::fwrite(bytes.data, 1, length, file) == length;
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary, path) == 0;
    if (!ok) std::remove(temporary);
    return ok;
}
