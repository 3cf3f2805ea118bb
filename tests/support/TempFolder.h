#pragma once
// The temporary folders of the tests, the benchmarks and the fuzz targets. A
// header only, so that the benchmarks and the fuzz targets can use it without
// linking the tests' support library.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/SavedState.h"

// A new folder under the system's temporary folder (or under `under`, where a
// folder can be made there), made by mkdtemp (a name of its own, mode 0700), and
// removed with everything in it when the object goes, even after a test took its
// owner's permissions away. A folder that cannot be made ends the program with
// one line: nothing could be tested without it.
class TempFolder {
public:
    // The folder's name starts with `prefix`, then a dash.
    explicit TempFolder(const char* prefix = "korvane", const char* under = nullptr) {
        std::string pattern;
        if (under) {
            pattern = (std::filesystem::path(under) / (std::string(prefix) + "-XXXXXX")).string();
            if (::mkdtemp(pattern.data())) {
                m_path = pattern;
                return;
            }
        }
        std::error_code error;
        std::filesystem::path top = std::filesystem::temp_directory_path(error);
        if (error) top = "/tmp";
        pattern = (top / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "korvane: temporary folder %s: %s\n", pattern.c_str(), std::strerror(errno));
            std::exit(2);
        }
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // The path of `name` in the folder.
    std::filesystem::path operator/(const std::string& name) const {
        return std::filesystem::path(m_path) / name;
    }

private:
    std::string m_path;
};

// Copies every regular file of the data folder `from` but the saved state into
// the folder `to`, over any file of the same name there.
inline void copyDataFiles(const std::string& from, const std::string& to) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(from, error))
        if (entry.is_regular_file() && entry.path().filename() != SavedState::kFileName)
            std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, error);
}
