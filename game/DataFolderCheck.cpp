/*
 * Checks that a data folder can be played from, and fingerprints its contents. The check starts
 * with app0.bin: if it is simply absent, the folder is reported as holding no game data and
 * nothing else is looked at. Otherwise its entry table gives the archive's length, from which the
 * number of parts and the bytes each must hold follow, and then the other required files are
 * opened. Problems gather as lines in one text, and a non-empty text is what ends the program at
 * start-up.
 */
#include "game/DataFolderCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "media/CompactNumber.h"
#include "media/Vilib.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "runtime/Fnv.h"

const char* const kRequiredDataFiles[] = {
    "p3d.bin",     "f10.bin",   "f13.bin", "layout",      "help.txt", "music3.wav",  "motor.wav",
    "turret2.wav", "shoot.wav", "hit.wav", "collide.wav", "miss.wav", "stinger.wav", "stinger5.wav",
};
const int32_t kRequiredDataFileCount = sizeof kRequiredDataFiles / sizeof kRequiredDataFiles[0];

namespace {

// Past this many parts (32 MB, many times the game's own archive) an entry table
// describes no archive of this game: its parts are not listed one by one.
constexpr int64_t kMaxArchiveParts = 1024;

// Longest name the check composes: "app" + a part number + ".bin".
constexpr size_t kLongestName = 16;

// Whether a file that could not be opened is simply not there (nor its folder).
bool absent(const char* why) {
    // The opener hands back its reason as text, so the comparison is with the system's wording for
    // the two errors. Any other reason, such as a refused permission, means something is there but
    // cannot be used.
    return why &&
           (std::strcmp(why, systemReason(ENOENT)) == 0 || std::strcmp(why, systemReason(ENOTDIR)) == 0);
}

class FolderCheck {
public:
    FolderCheck(const char* folder) : m_folder(folder), m_text(new StringBuffer()) {}

    Ref<StringBuffer> run() {
        size_t n = std::strlen(m_folder);
        // Room for the folder, a slash, the longest name and the final zero, so that pathOf never
        // cuts a path short.
        if (n + 1 + kLongestName + 1 > static_cast<size_t>(kMaxPath)) {
            line("data folder", m_folder, "path too long");
            return m_text;
        }
        const char* why = nullptr;
        std::FILE* first = open("app0.bin", why);
        // An app0.bin that exists but cannot be opened does not end the check here; it is reported
        // below and the other files are still tried.
        if (!first && absent(why)) {
            char text[kMaxPath + 64];
            std::snprintf(text, sizeof text, "%s (build it, or point --data at it)", m_folder);
            line("no game data in", text, nullptr);
            return m_text;
        }
        if (first) {
            checkArchive(first);
            std::fclose(first);
        } else {
            // Without the entry table the number of parts is unknown, so app0.bin alone is
            // reported for the archive.
            problem("app0.bin", why);
        }
        for (int32_t i = 0; i < kRequiredDataFileCount; ++i) {
            std::FILE* file = open(kRequiredDataFiles[i], why);
            if (file)
                std::fclose(file);
            else
                problem(kRequiredDataFiles[i], why);
        }
        return m_text;
    }

private:
    void pathOf(const char* name, char* out) const {
        size_t n = std::strlen(m_folder);
        bool separator = n > 0 && m_folder[n - 1] == '/';
        std::snprintf(out, kMaxPath, "%s%s%s", m_folder, separator ? "" : "/", name);
    }

    std::FILE* open(const char* name, const char*& why) const {
        char path[kMaxPath];
        pathOf(name, path);
        return openRegularFile(path, &why);
    }

    void line(const char* what, const char* subject, const char* reason) {
        char text[1024];
        formatProblem(text, sizeof text, what, subject, reason);
        // The break goes in before every line but the first, which leaves none at the end.
        if (m_text->length > 0) m_text->appendChar('\n');
        m_text->appendCString(text);
    }

    void problem(const char* name, const char* reason) {
        char path[kMaxPath];
        pathOf(name, path);
        line("data file", path, reason);
    }

    // Reads app0.bin's entry table to learn the archive's length, then checks
    // that each part it needs is there and long enough.
    void checkArchive(std::FILE* first) {
        auto next = [first] {
            int c = std::fgetc(first);
            return c == EOF ? -1 : c;
        };
        bool complete = false;
        // Going through uint32_t keeps a count with its top bit set from turning negative. A huge
        // count in a damaged table does no harm to the loop, which stops at the first failed read.
        int64_t entries = static_cast<uint32_t>(readCompactNumber(next, complete));
        // The value is not used, but it has to be read to reach the first entry.
        if (complete) readCompactNumber(next, complete); // the load buffer's size
        int64_t length = 0;
        for (int64_t i = 0; complete && i < entries; ++i) {
            length += static_cast<uint32_t>(readCompactNumber(next, complete));
            int nameLength = next();
            // Names are skipped, not read. A seek may pass the end of the file without failing;
            // the next read then fails, or, after the last entry, the comparison of tableEnd with
            // the file size catches it.
            if (!complete || nameLength < 0 || std::fseek(first, nameLength, SEEK_CUR) != 0) complete = false;
        }
        long tableEnd = std::ftell(first);
        struct stat info {};
        if (!complete || tableEnd < 0 || ::fstat(fileno(first), &info) != 0 || tableEnd > info.st_size) {
            problem("app0.bin", "its entry table is cut short");
            return;
        }
        // The pictures follow the table, so the archive's length is the sum of both.
        length += tableEnd;
        // Rounds up: a length of exactly two parts gives 2, one byte more gives 3.
        int64_t parts = (length + Vilib::kPartSize - 1) / Vilib::kPartSize;
        if (parts > kMaxArchiveParts) {
            char reason[96];
            std::snprintf(reason, sizeof reason, "its entry table describes %lld bytes of pictures; damaged",
                          static_cast<long long>(length));
            problem("app0.bin", reason);
            return;
        }
        for (int64_t k = 0; k < parts; ++k) {
            char name[kLongestName + 1];
            std::snprintf(name, sizeof name, "app%lld.bin", static_cast<long long>(k));
            const char* why = nullptr;
            // Part 0 is already open as `first`, which run() closes, so `part` stays null for it
            // and only the parts opened here are closed here.
            std::FILE* part = k == 0 ? nullptr : open(name, why);
            if (k > 0 && !part) {
                problem(name, why);
                continue;
            }
            // Every part but the last must be full, and the last holds the rest: for an archive of
            // two and a half parts, part 2 needs half a part. Longer files are accepted.
            int64_t needed = length - k * Vilib::kPartSize;
            if (needed > Vilib::kPartSize) needed = Vilib::kPartSize;
            // A size that cannot be read counts as 0, which is below any need and so is reported
            // as cut short.
            int64_t size = ::fstat(fileno(part ? part : first), &info) == 0 ? info.st_size : 0;
            if (part) std::fclose(part);
            if (size < needed) {
                char reason[96];
                std::snprintf(reason, sizeof reason, "cut short: %lld of the %lld bytes the archive needs",
                              static_cast<long long>(size), static_cast<long long>(needed));
                problem(name, reason);
            }
        }
    }

    // Borrowed from the caller; the text must outlive the check.
    const char* m_folder;
    Ref<StringBuffer> m_text;
};

} // namespace

Ref<StringBuffer> checkDataFolder(const char* folder) {
    return FolderCheck(folder).run();
}

void requireUsableDataFolder(const char* folder) {
    Ref<StringBuffer> problems = checkDataFolder(folder);
    if (problems->length > 0) fatalLine(2, problems->chars());
}

namespace {

// Adds the file `name` of `folder` to the fingerprint; false when it is not there.
bool fingerprintFile(uint64_t& hash, const char* folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    hash = fnvBytes(hash, name, std::strlen(name) + 1);
    const char* why = nullptr;
    std::FILE* file = openRegularFile(path.c_str(), &why);
    const long size = file ? bytesLeft(file) : -1;
    if (!file || size < 0) {
        if (file) std::fclose(file);
        // Eight 0xFF bytes stand in for the length. No readable file can give them, since a
        // negative size never reaches the normal path.
        for (int i = 0; i < 8; ++i) hash = (hash ^ 0xFF) * kFnvPrime;
        // False only for a file that is not there. One that exists but cannot be read gives true,
        // so the walk over the archive parts goes on past it.
        return file || !absent(why);
    }
    // Widened before the shift, because long may have only 32 bits and shifting it by 32 would be
    // undefined.
    hash = fnvWord(fnvWord(hash, static_cast<uint32_t>(size)), static_cast<uint32_t>(uint64_t(size) >> 32));
    unsigned char buffer[16384];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) hash = fnvBytes(hash, buffer, got);
    std::fclose(file);
    return true;
}

} // namespace

uint64_t dataFolderFingerprint(const char* folder) {
    uint64_t hash = kFnvStart;
    for (int64_t k = 0; k < kMaxArchiveParts; ++k) {
        char name[kLongestName + 1];
        std::snprintf(name, sizeof name, "app%lld.bin", static_cast<long long>(k));
        if (!fingerprintFile(hash, folder, name)) break;
    }
    // The result is ignored: a missing file has left its mark in the hash, and the files after it
    // still count.
    for (int32_t i = 0; i < kRequiredDataFileCount; ++i) fingerprintFile(hash, folder, kRequiredDataFiles[i]);
    return hash;
}
