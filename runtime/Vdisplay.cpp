#include "runtime/Vdisplay.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/Files.h"

namespace {

// Room for a path of kMaxPath and the temporary file's suffix.
constexpr int kMaxTemporaryPath = kMaxPath + 48;

// Numbers the temporary files of this process, so no two writes share one.
std::atomic<uint32_t> g_temporaryCount{0};

// Creates a new temporary file beside `path` for writing, exclusively and
// never through a link: path + ".tmp", or when something is there already (a
// planted link, a stale file of an earlier run, another game's write) a name
// of this process's own. Returns the descriptor, or -1 with errno set.
int createTemporary(const char* path, char* temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int n = attempt == 0 ? std::snprintf(temporary, kMaxTemporaryPath, "%s.tmp", path)
                             : std::snprintf(temporary, kMaxTemporaryPath, "%s.tmp-%ld-%u", path,
                                             static_cast<long>(::getpid()), g_temporaryCount.fetch_add(1));
        if (n < 0 || n >= kMaxTemporaryPath) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes every byte; 0, or the errno of the failure.
int writeAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
}

// Syncs the folder that holds `path`, so that a rename into it survives a crash.
// 0, or the errno of the failure; a file system that cannot sync folders is no failure.
int syncFolderOf(const char* path) {
    char folder[kMaxTemporaryPath];
    const char* slash = std::strrchr(path, '/');
    size_t n = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (n + 2 > sizeof folder) return ENAMETOOLONG;
    if (n == 0)
        folder[n++] = '.';
    else
        std::memcpy(folder, path, n);
    folder[n] = 0;
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

bool Vdisplay::readFile(const char* name, ByteArray bytes) {
    char path[kMaxPath];
    return resolvePath(name, path) && readPath(path, bytes) == FileRead::Whole;
}

bool Vdisplay::writeFile(const char* name, ByteArray bytes, const char** whyNot) {
    char path[kMaxPath];
    if (resolvePath(name, path)) return writePath(path, bytes, whyNot);
    if (whyNot) *whyNot = "path too long";
    return false;
}

FileRead Vdisplay::readSaveFile(const char* name, ByteArray bytes, const char** whyNot) {
    char path[kMaxPath];
    if (resolveSavePath(name, path)) return readPath(path, bytes, whyNot);
    if (whyNot) *whyNot = saveFolder() ? "path too long" : "no folder for it";
    return FileRead::Unreadable;
}

bool Vdisplay::writeSaveFile(const char* name, ByteArray bytes, const char** whyNot) {
    char path[kMaxPath];
    if (resolveSavePath(name, path)) return writePath(path, bytes, whyNot);
    if (whyNot) *whyNot = saveFolder() ? "path too long" : "no folder for it";
    return false;
}

FileRead Vdisplay::readPath(const char* path, ByteArray bytes, const char** whyNot) {
    const char* ignored = nullptr;
    const char*& why = whyNot ? *whyNot : ignored;
    struct stat entry {};
    if (::lstat(path, &entry) != 0) {
        // A folder that is not there, or a part of the path that is a file: no file either.
        if (errno == ENOENT || errno == ENOTDIR) {
            why = "no such file";
            return FileRead::Missing;
        }
        why = systemReason(errno);
        return FileRead::Unreadable;
    }
    if (!bytes.data && bytes.length > 0) { // the array could not be made
        why = "out of memory";
        return FileRead::Unreadable;
    }
    std::FILE* file = openRegularFile(path, &why);
    if (!file) {
        struct stat target {};
        if (S_ISLNK(entry.st_mode) && ::stat(path, &target) != 0 && errno == ENOENT)
            why = "a link to a missing file";
        return FileRead::Unreadable;
    }
    size_t length = bytes.data ? static_cast<size_t>(bytes.length) : 0;
    size_t got = length ? std::fread(bytes.data, 1, length, file) : 0;
    int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0) {
        why = systemReason(error);
        return FileRead::Unreadable;
    }
    if (got < length) {
        why = "cut short";
        return FileRead::Short;
    }
    return FileRead::Whole;
}

bool Vdisplay::writePath(const char* path, ByteArray bytes, const char** whyNot) {
    const char* ignored = nullptr;
    const char*& why = whyNot ? *whyNot : ignored;
    if (!bytes.data && bytes.length > 0) { // never an empty file for bytes that could not be made
        why = "out of memory";
        return false;
    }
    char temporary[kMaxTemporaryPath];
    int fd = createTemporary(path, temporary);
    if (fd < 0) {
        why = systemReason(errno);
        return false;
    }
    int error = writeAll(fd, bytes.data, bytes.data ? static_cast<size_t>(bytes.length) : 0);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && std::rename(temporary, path) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary); // ours: made exclusively, and unlink never follows a link
        why = systemReason(error);
        return false;
    }
    if (syncFolderOf(path) != 0) {
        why = "written, but its folder could not be synced";
        return false;
    }
    return true;
}
