/*
 * Builds full paths from a stored folder and a relative name, and opens regular files for reading
 * or writing. The setters fill static buffers that the resolvers read, so a name resolves against
 * whatever was set last. Both regular-file openers open without blocking, check the descriptor,
 * put blocking back, then wrap it in a FILE the caller must close. Refusals come back as short
 * texts, but ENOMEM from open itself ends the program.
 */
#include "runtime/Files.h"

#include "runtime/Allocator.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A stored folder always ends in a separator; joinPath relies on it and adds none.
char g_folder[kMaxPath] = "./";
char g_saveFolder[kMaxPath] = ""; // empty: the program folder
bool g_noSaveFolder = false;

bool storeFolder(char* into, const char* folder) {
    size_t n = std::strlen(folder);
    bool needsSeparator = n == 0 || (folder[n - 1] != '/' && folder[n - 1] != '\\');
    // Counts the added separator and the terminator: 258 characters without a separator just fit
    // (258 + 1 + 1 = 260), 259 do not. Testing before the copy leaves the old folder whole on
    // failure.
    if (n + (needsSeparator ? 1 : 0) + 1 > static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(into, folder, n);
    if (needsSeparator) into[n++] = '/';
    into[n] = 0;
    return true;
}

bool joinPath(const char* folder, const char* name, char* out) {
    // Only one slash is dropped: "./" and "/p3d.bin" give "./p3d.bin".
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
        g_noSaveFolder = false;
        return true;
    }
    if (!storeFolder(g_saveFolder, folder)) return false;
    // Cleared only once the folder is stored, so a folder that is too long leaves a run without
    // saved state as it was.
    g_noSaveFolder = false;
    return true;
}

void setNoSaveFolder() {
    g_noSaveFolder = true;
}

const char* saveFolder() {
    if (g_noSaveFolder) return nullptr;
    return g_saveFolder[0] ? g_saveFolder : g_folder;
}

bool resolveSavePath(const char* name, char* out) {
    const char* folder = saveFolder();
    if (!folder) {
        out[0] = 0;
        return false;
    }
    return joinPath(folder, name, out);
}

const char* programFolder() {
    return g_folder;
}

bool resolvePath(const char* name, char* out) {
    return joinPath(g_folder, name, out);
}

const char* systemReason(int error) {
    switch (error) {
    case ENOENT:
        return "no such file";
    case EACCES:
        return "permission denied";
    case EISDIR:
        return "a folder, not a file";
    case ENAMETOOLONG:
        return "path too long";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case ELOOP:
        return "too many levels of links";
    case ENOMEM:
        return "out of memory";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    default:
        return std::strerror(error);
    }
}

void stopIfOutOfMemory(int error) {
    if (error == ENOMEM) fatalOutOfMemory(0);
}

std::FILE* openRegularFile(const char* path, const char** whyNot) {
    const char* ignored = nullptr;
    // Bound to the caller's pointer or to the local one, so the code below sets it without null
    // tests.
    const char*& why = whyNot ? *whyNot : ignored;
    // Non-blocking, so that opening a FIFO returns at once; regular files ignore the flag.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        stopIfOutOfMemory(errno);
        why = systemReason(errno);
        return nullptr;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path changes meanwhile. info starts zeroed, so a failed fstat gives "not a regular file".
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        ::close(fd);
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    // fdopen takes over the descriptor only on success. After a failure it is closed here, once
    // errno has been read, because close may change errno.
    if (!file) {
        stopIfOutOfMemory(errno);
        why = systemReason(errno);
        ::close(fd);
    }
    return file;
}

std::FILE* createRegularFile(const char* path, const char** whyNot) {
    const char* ignored = nullptr;
    const char*& why = whyNot ? *whyNot : ignored;
    // Non-blocking, so that a FIFO without a reader is refused at once (ENXIO)
    // rather than waited on; not truncating yet, so that a device is left alone.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        stopIfOutOfMemory(errno);
        // With O_CREAT, a missing entry can only be a folder on the way.
        why = errno == ENXIO    ? "not a regular file"
              : errno == ENOENT ? "no such folder"
                                : systemReason(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Emptying waits until the regular-file test has passed. If ftruncate fails, fdopen is not
    // tried and errno is still ftruncate's.
    std::FILE* file = ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        why = systemReason(errno);
        ::close(fd);
    }
    return file;
}

std::FILE* openDataFile(const char* name, const char* mode, const char** whyNot) {
    char path[kMaxPath];
    if (!resolvePath(name, path)) {
        if (whyNot) *whyNot = "path too long";
        return nullptr;
    }
    if (std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0) return openRegularFile(path, whyNot);
    std::FILE* file = std::fopen(path, mode);
    if (!file) stopIfOutOfMemory(errno);
    if (!file && whyNot) *whyNot = systemReason(errno);
    return file;
}

long bytesLeft(std::FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    // At position 100 of a 350-byte file this gives 250; a position past the end gives -1.
    return end < here ? -1 : end - here;
}

bool readRegularFile(const char* path, long limit, const char* tooLarge, std::string& bytes,
                     std::string& whyNot) {
    const char* why = nullptr;
    std::FILE* file = openRegularFile(path, &why);
    if (!file) {
        whyNot = why ? why : "cannot be read";
        return false;
    }
    const long size = bytesLeft(file);
    if (size < 0 || size > limit) {
        std::fclose(file);
        whyNot = size < 0 ? "cannot tell its size" : tooLarge;
        return false;
    }
    bytes.assign(static_cast<size_t>(size), '\0');
    errno = 0;
    // Shrinks bytes to what arrived, should the file have become shorter since it was measured.
    // errno was cleared first so that a stale value is not taken for the read's error.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        whyNot = errno ? systemReason(errno) : "read failed";
        return false;
    }
    return true;
}
