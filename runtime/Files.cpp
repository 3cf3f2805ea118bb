#include "runtime/Files.h"

#include <cstring>

namespace {
char g_folder[kMaxPath] = "./";
char g_saveFolder[kMaxPath] = ""; // empty: the program folder

bool storeFolder(char* into, const char* folder) {
    size_t n = std::strlen(folder);
    bool needsSeparator = n == 0 || (folder[n - 1] != '/' && folder[n - 1] != '\\');
    if (n + (needsSeparator ? 1 : 0) + 1 > static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(into, folder, n);
    if (needsSeparator) into[n++] = '/';
    into[n] = 0;
    return true;
}

bool joinPath(const char* folder, const char* name, char* out) {
    if (name[0] == '/') ++name;
    size_t folderLength = std::strlen(folder);
    size_t nameLength = std::strlen(name);
    if (folderLength + nameLength + 1 > static_cast<size_t>(kMaxPath)) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, name, nameLength + 1);
    return true;
}
} // namespace

bool setProgramFolder(const char* folder) {
    return storeFolder(g_folder, folder);
}

bool setSaveFolder(const char* folder) {
    if (!folder || !*folder) {
        g_saveFolder[0] = 0;
        return true;
    }
    return storeFolder(g_saveFolder, folder);
}

bool resolveSavePath(const char* name, char* out) {
    return joinPath(g_saveFolder[0] ? g_saveFolder : g_folder, name, out);
}

const char* programFolder() {
    return g_folder;
}

bool resolvePath(const char* name, char* out) {
    return joinPath(g_folder, name, out);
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
