/*
 * Writes one numbered hash line per frame and compares the same hashes with a list loaded
 * beforehand. The calls run in order: open loads the expected list and creates the output, frame
 * handles each frame, and finish settles what can only be known at the end. Two sticky flags, one
 * for a failed write and one for a failed check, keep each kind of problem to a single report and
 * decide the exit status.
 */
#include "shell/core/FrameHashes.h"

#include <cerrno>
#include <cinttypes>

#include "runtime/Diagnostics.h"
#include "runtime/Files.h"

namespace {
// A hash file past this size holds no run of this game (a line a frame: days of play).
constexpr long kHashFileLimit = 256L << 20;
} // namespace

FrameHashes::~FrameHashes() {
    if (m_output) std::fclose(m_output);
}

bool FrameHashes::openOutput(const std::string& path, std::string& why) {
    m_outputPath = path;
    const char* reason = nullptr;
    m_output = createRegularFile(path.c_str(), &reason);
    if (m_output) return true;
    why = reason ? reason : "cannot be made";
    return false;
}

bool FrameHashes::parse(const std::string& text, std::vector<uint64_t>& hashes, std::string& why) {
    hashes.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The number a line must carry follows from the hashes already stored, so a gap, a repeat
        // or a blank line fails here.
        const std::string number = std::to_string(hashes.size() + 1);
        const size_t space = line.find(' ');
        // For frame 12 the space is at index 2, so the line must be 19 characters long: the
        // number, the space and 16 digits.
        bool good =
            space != std::string::npos && line.compare(0, space, number) == 0 && line.size() == space + 17;
        uint64_t hash = 0;
        for (size_t i = space + 1; good && i < line.size(); ++i) {
            const char c = line[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            good = digit >= 0;
            // Each digit shifts the earlier ones up four bits. A bad digit is -1, and the mask
            // keeps the shifted-in value in range until the loop stops.
            hash = (hash << 4) | static_cast<uint64_t>(digit & 15);
        }
        if (!good) {
            why = "line " + number + ": not '" + number + " <16 hex digits>'";
            return false;
        }
        hashes.push_back(hash);
    }
    return true;
}

bool FrameHashes::open(const std::string& checkPath, const std::string& outputPath, std::string& failedPath,
                       std::string& why) {
    if (!checkPath.empty() && !loadExpected(checkPath, why)) {
        failedPath = checkPath;
        return false;
    }
    if (!outputPath.empty() && !openOutput(outputPath, why)) {
        failedPath = outputPath;
        return false;
    }
    return true;
}

bool FrameHashes::loadExpected(const std::string& path, std::string& why) {
    m_expectedPath = path;
    std::string text;
    if (!readRegularFile(path.c_str(), kHashFileLimit, "too large", text, why)) return false;
    if (!parse(text, m_expected, why)) return false;
    // Set only once the whole list has parsed, so a rejected file never switches checking on.
    m_checking = true;
    return true;
}

bool FrameHashes::frame(int32_t frame, uint64_t hash, const std::string& replayPath) {
    if (m_output && !m_writeFailed) {
        errno = 0;
        if (std::fprintf(m_output, "%d %016" PRIx64 "\n", frame, hash) < 0) {
            reportProblem("frame hashes", m_outputPath.c_str(), errno ? systemReason(errno) : "write failed");
            m_writeFailed = true;
        }
    }
    // After the first mismatch later frames return true, while their lines are still written.
    if (!m_checking || m_checkFailed) return true;
    const size_t i = static_cast<size_t>(frame - 1);
    // A frame beyond the end of the expected list counts as a mismatch too. Testing frame >= 1
    // rejects frame 0, whose index would wrap to a huge value.
    if (frame >= 1 && i < m_expected.size() && m_expected[i] == hash) return true;
    differs(frame, replayPath);
    return false;
}

void FrameHashes::differs(int32_t frame, const std::string& replayPath) {
    m_checkFailed = true;
    const std::string reason = "frame " + std::to_string(frame) + " differs from " + m_expectedPath;
    reportProblem("replay", replayPath.c_str(), reason.c_str());
}

int FrameHashes::finish(int32_t frames, const std::string& replayPath) {
    // With 8 expected hashes and 5 frames played, frame 6 is the one reported.
    if (m_checking && !m_checkFailed && static_cast<size_t>(frames) < m_expected.size())
        differs(frames + 1, replayPath);
    if (m_output) {
        std::FILE* file = m_output;
        // Cleared before closing so that the destructor cannot close the file a second time.
        m_output = nullptr;
        errno = 0;
        const bool bad = std::fflush(file) != 0 || std::ferror(file);
        // fclose comes first in the condition so that it runs whatever the flush gave; buffered
        // lines may fail only at this point.
        if ((std::fclose(file) != 0 || bad) && !m_writeFailed) {
            reportProblem("frame hashes", m_outputPath.c_str(), errno ? systemReason(errno) : "write failed");
            m_writeFailed = true;
        }
    }
    // A failed write outranks a failed check.
    if (m_writeFailed) return 2;
    return m_checkFailed ? 1 : 0;
}
