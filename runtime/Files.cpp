#include "runtime/Files.h"

#include <cstring>

namespace {
char g_folder[kMaxPath] = "./";
}

bool setProgramFolder(const char* folder) {
    size_t n = std::strlen(folder);
    bool needsSeparator = n == 0 || (folder[n - 1] != '/' && folder[n - 1] != '\\');
    if (n + (needsSeparator ? 1 : 0) + 1 > static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(g_folder, folder, n);
    if (needsSeparator) g_folder[n++] = '/';
    g_folder[n] = 0;
    return true;
}

const char* programFolder() {
    return g_folder;
}

bool resolvePath(const char* name, char* out) {
    if (name[0] == '/') ++name;
    size_t folderLength = std::strlen(g_folder);
    size_t nameLength = std::strlen(name);
    if (folderLength + nameLength + 1 > static_cast<size_t>(kMaxPath)) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, g_folder, folderLength);
    std::memcpy(out + folderLength, name, nameLength + 1);
    return true;
}

std::FILE* openDataFile(const char* name, const char* mode) {
    char path[kMaxPath];
    if (!resolvePath(name, path)) return nullptr;
    return std::fopen(path, mode);
}

long bytesLeft(std::FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? -1 : end - here;
}
