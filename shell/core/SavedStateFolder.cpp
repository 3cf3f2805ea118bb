#include "shell/core/SavedStateFolder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "shell/core/XdgFolder.h"

namespace {

std::atomic<unsigned> g_probeCount{0};

// Whether a new file can be made in `folder`: one is made exclusively (never
// through a link) and removed at once. This holds where the permission bits
// mislead, as for the superuser on a folder that takes no files.
bool takesFiles(const std::string& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string probe = folder + "/.korvane-probe-" + std::to_string(::getpid()) + "-" +
                            std::to_string(g_probeCount.fetch_add(1));
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Makes `folder` and whatever of its parents is missing, each with mode 0700.
// Empty when it is there as a folder, else why not.
std::string makeFolder(const std::string& folder) {
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        std::string part = folder.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return systemReason(errno);
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return systemReason(errno);
    if (!S_ISDIR(info.st_mode)) return "not a folder";
    return "";
}

} // namespace

std::string fallbackSaveFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string savedStateFolder(const std::string& dataFolder, std::string* whyNot) {
    if (!dataFolder.empty() && takesFiles(dataFolder)) return dataFolder;
    std::string folder = fallbackSaveFolder();
    std::string why = makeFolder(folder);
    if (why.empty()) return folder;
    if (whyNot) *whyNot = why;
    return "";
}

void useSavedStateFolder(const std::string& dataFolder) {
    std::string why;
    std::string folder = savedStateFolder(dataFolder, &why);
    if (folder.empty()) {
        folder = fallbackSaveFolder();
        why += "; playing without saving";
    } else if (setSaveFolder(folder.c_str())) {
        return;
    } else {
        why = "path too long; playing without saving";
    }
    setNoSaveFolder();
    reportProblem("saved state folder", folder.c_str(), why.c_str());
}
