/*
 * Prepares what surrounds a recorded or replayed session and brings its saved state back out. A
 * recording's header captures the build, the data folder and the saved state; a replay's header is
 * checked against the first two, and the third is laid out again in a temporary folder that
 * becomes the runtime's save folder. The copy made at the end reads whichever save folder is then
 * set, so it has to run before that temporary folder is destroyed.
 */
#include "shell/core/ReplaySession.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "game/Assists.h"
#include "game/DataFolderCheck.h"
#include "runtime/Diagnostics.h"
#include "runtime/Files.h"
#include "runtime/SavedState.h"
#include "runtime/Vdisplay.h"
#include "runtime/Version.h"

namespace {

// The saved state in the save folder: its kind, and its bytes (at most
// kReplaySavedStateLimit, which is all the game reads and more) when present.
// *whyNot says why it is not present.
ReplaySavedState readSavedState(std::vector<uint8_t>& bytes, const char** whyNot) {
    bytes.clear();
    char path[kMaxPath];
    if (!resolveSavePath(SavedState::kFileName, path)) {
        *whyNot = "no saved state folder";
        return ReplaySavedState::Unreadable;
    }
    // lstat looks at the name itself, so a dangling link counts as something there and not as a
    // fresh campaign. Its other errors fall through to the open, which gives the reason.
    struct stat entry {};
    if (::lstat(path, &entry) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        *whyNot = "no saved state";
        return ReplaySavedState::Missing;
    }
    std::FILE* file = openRegularFile(path, whyNot);
    if (!file) return ReplaySavedState::Unreadable;
    bytes.resize(kReplaySavedStateLimit);
    // Cleared so that an earlier call's error is not blamed for a failed read; if it is still 0
    // afterwards, the plain text stands in.
    errno = 0;
    // The buffer starts at the limit and shrinks to what was read: a 24-byte file takes it from
    // 4096 to 24.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    if (failed) *whyNot = errno ? systemReason(errno) : "read failed";
    std::fclose(file);
    return failed ? ReplaySavedState::Unreadable : ReplaySavedState::Present;
}

} // namespace

ReplayHeader recordingHeader(const std::string& dataFolder, uint32_t startTick, int32_t width, int32_t height,
                             const char* deviceName, bool mute, uint32_t optionBits) {
    ReplayHeader h;
    h.optionBits = optionBits;
    h.gameVersion = gameVersion();
    h.startTick = startTick;
    h.width = width;
    h.height = height;
    h.deviceName = deviceName;
    h.mute = mute;
    h.dataFingerprint = dataFolderFingerprint(dataFolder.c_str());
    const char* why = nullptr;
    h.savedKind = readSavedState(h.savedState, &why);
    return h;
}

std::string replayRefusal(const std::string& path, const ReplayHeader& header, const std::string& dataFolder,
                          bool force) {
    // Comes before the force check, so force cannot override it. Were kAll 0x3, option bits 0x5
    // would leave 0x4 and be refused.
    if ((header.optionBits & ~uint32_t{Assists::kAll}) != 0) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "asks for game options this build does not have (0x%08x)",
                      header.optionBits);
        return reason;
    }
    // Only the first difference is named; the data folder is fingerprinted only when the versions
    // agree.
    std::string differs;
    if (header.gameVersion != gameVersion())
        differs = "recorded by version " + header.gameVersion + ", this is " + gameVersion();
    else if (header.dataFingerprint != dataFolderFingerprint(dataFolder.c_str()))
        differs = "recorded on other data than " + dataFolder;
    if (differs.empty()) return "";
    if (!force) return differs + " (--force plays it anyway)";
    reportProblem("replay", path.c_str(), (differs + "; played anyway (--force)").c_str());
    return "";
}

ReplaySaveFolder::~ReplaySaveFolder() {
    // Empty when make got no folder: the runtime's save folder is then left as it stands.
    if (m_path.empty()) return;
    setNoSaveFolder();
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

bool ReplaySaveFolder::make(const ReplayHeader& header, std::string& whyNot) {
    std::error_code error;
    std::filesystem::path top = std::filesystem::temp_directory_path(error);
    if (error) top = "/tmp";
    std::string pattern = (top / "korvane-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        whyNot = std::string("no private folder to play in: ") + systemReason(errno);
        return false;
    }
    // mkdtemp has filled in the X's in place. Keeping the name before the steps that can fail lets
    // the destructor remove a half-made folder too.
    m_path = pattern;
    const std::string file = m_path + "/" + SavedState::kFileName;
    const char* why = nullptr;
    bool made = true;
    // Missing matches neither branch: the folder stays empty, which is how a fresh campaign
    // starts.
    if (header.savedKind == ReplaySavedState::Present) {
        ByteArray bytes = ByteArray::create(static_cast<int32_t>(header.savedState.size()));
        if (bytes.length > 0) std::copy(header.savedState.begin(), header.savedState.end(), bytes.data);
        made = Vdisplay::writePath(file.c_str(), bytes, &why);
    } else if (header.savedKind == ReplaySavedState::Unreadable) {
        // Something the game cannot read stands at the name, as when it was recorded.
        made = ::mkdir(file.c_str(), 0700) == 0;
        if (!made) why = systemReason(errno);
    }
    if (made && !setSaveFolder(m_path.c_str())) {
        made = false;
        why = "path too long";
    }
    if (!made) whyNot = std::string("its saved state: ") + why;
    return made;
}

bool writeSaveOut(const std::string& path) {
    std::vector<uint8_t> saved;
    const char* why = nullptr;
    if (readSavedState(saved, &why) != ReplaySavedState::Present) {
        reportProblem("saved state copy", path.c_str(), why);
        return false;
    }
    ByteArray bytes = ByteArray::create(static_cast<int32_t>(saved.size()));
    if (bytes.length > 0) std::copy(saved.begin(), saved.end(), bytes.data);
    if (Vdisplay::writePath(path.c_str(), bytes, &why)) return true;
    reportProblem("saved state copy", path.c_str(), why);
    return false;
}
