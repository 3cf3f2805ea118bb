/*
 * Builds an ordered list of places where the data may lie and probes them for app0.bin. The result
 * of executableFolder feeds dataFolderCandidates, whose list findDataFolder then walks in order.
 */
#include "shell/core/DataFolderSearch.h"

#include <algorithm>
#include <filesystem>

#ifndef KORVANE_DATA_FROM_BINDIR
#define KORVANE_DATA_FROM_BINDIR "../share/korvane"
#endif
#ifndef KORVANE_INSTALLED_DATADIR
#define KORVANE_INSTALLED_DATADIR "/usr/local/share/korvane"
#endif

std::vector<std::string> dataFolderCandidates(const std::string& executableFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> candidates;
    auto add = [&](const fs::path& folder) {
        std::string text = folder.lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        // Comparing normalised text is what exposes duplicates: with the default macros and an
        // executable in /usr/local/bin, the second and third folders both become
        // /usr/local/share/korvane, so two candidates remain.
        if (std::find(candidates.begin(), candidates.end(), text) == candidates.end())
            candidates.push_back(text);
    };
    fs::path self(executableFolder);
    add(self / "data");
    add(self / KORVANE_DATA_FROM_BINDIR);
    add(fs::path(KORVANE_INSTALLED_DATADIR));
    return candidates;
}

std::string findDataFolder(const std::vector<std::string>& candidates) {
    std::error_code error;
    // Passing an error code makes a folder that cannot be examined count as a miss instead of
    // throwing.
    for (const std::string& folder : candidates)
        if (std::filesystem::is_regular_file(std::filesystem::path(folder) / "app0.bin", error))
            return folder;
    return candidates.empty() ? std::string(".") : candidates.front();
}

std::string executableFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0 ? argv0 : ".", error);
    return self.parent_path().string();
}
